#pragma once

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "framework/application_context.h"
#include "framework/engine.h"
#include "framework/event_hub.h"
#include "framework/path_commands.h"

namespace veltrano::framework {

// The nine built-in command groups, by the keys of the permission catalogue.
inline constexpr std::string_view builtin_groups[] = {
    "app", "event", "image", "menu", "path", "resources", "tray", "webview", "window"};

// This framework's own version, reported to pages.
inline constexpr std::string_view framework_version = "0.1.0";

// Every command of the built-in groups, keyed "group:command".
class BuiltinCommands {
 public:
  // Registers each command the catalogue defines in a built-in group; a command this toolkit
  // cannot perform is registered too and answers with an error saying so.
  BuiltinCommands(const ApplicationContext& context, Engine& engine, EventHub& events);

  Expected<nlohmann::json> invoke(std::string_view key, const BridgeCall& call,
                                  const nlohmann::json& args) const;
  bool has(std::string_view key) const { return handlers_.find(key) != handlers_.end(); }

 private:
  using Handler = std::function<Expected<nlohmann::json>(const BridgeCall&, const nlohmann::json&)>;

  Handler handler_for(std::string_view group, const std::string& command);

  const ApplicationContext& context_;
  Engine& engine_;
  EventHub& events_;
  KnownDirectories directories_;
  std::map<std::string, Handler, std::less<>> handlers_;
};

}  // namespace veltrano::framework
