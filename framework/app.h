#pragma once

#include <functional>
#include <memory>

#include "framework/application_context.h"
#include "framework/builtin_commands.h"
#include "framework/command_bridge.h"
#include "framework/engine.h"
#include "framework/event_hub.h"

namespace veltrano::framework {

class App;

// Called once the windows marked for creation exist; an error ends the process with code 101.
using SetupHook = std::function<Status(App&)>;

// Exit code of every start-up failure.
inline constexpr int setup_failure_exit_code = 101;

// A built application: its context, its platform engine and its command bridge.
class App {
 public:
  // Creates the event loop on the calling thread, which must be the process's main thread;
  // registers the built-in command groups and serves the embedded files under the application
  // scheme.
  static Expected<std::unique_ptr<App>> build(ApplicationContext context,
                                              std::unique_ptr<Engine> engine, SetupHook hook);

  // Runs the event loop and ends the process with its exit code: 0 when the last window closes,
  // 101 when the windows or the start-up hook fail.
  [[noreturn]] void run();
  // The same loop, returning the exit code instead of ending the process.
  int run_until_closed();

  const ApplicationContext& context() const { return context_; }
  Engine& engine() { return *engine_; }

 private:
  App(ApplicationContext context, std::unique_ptr<Engine> engine, SetupHook hook);

  void on_ready();

  ApplicationContext context_;
  std::unique_ptr<Engine> engine_;
  SetupHook hook_;
  EventHub events_;
  BuiltinCommands commands_;
  CommandBridge bridge_;
};

}  // namespace veltrano::framework
