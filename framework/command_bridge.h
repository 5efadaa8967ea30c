#pragma once

#include <string>

#include "framework/builtin_commands.h"
#include "framework/engine.h"
#include "framework/permissions.h"

namespace veltrano::framework {

// The page-to-host bridge: every call is judged before anything of it runs.
// A message is {"id": number, "cmd": "group:command", "args": {...}}; the reply is
// {"kind": "reply", "id": ..., "ok": true, "value": ...} or {..., "ok": false, "error": "..."}.
class CommandBridge {
 public:
  CommandBridge(const CommandAuthority& authority, const BuiltinCommands& commands)
      : authority_(authority), commands_(commands) {}

  std::string handle(const BridgeCall& call) const;

 private:
  const CommandAuthority& authority_;
  const BuiltinCommands& commands_;
};

}  // namespace veltrano::framework
