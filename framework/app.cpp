/*
 * Assembles an application from its context, engine and hook, then runs it. Building checks the
 * parts and the thread, creates the event loop, and only then connects the engine's callbacks to
 * the embedded files and the command bridge. Once the loop is ready, windows are created before
 * the hook runs, and a failure in either stops the loop with the start-up failure code.
 */
#include "framework/app.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace veltrano::framework {

namespace {

bool on_main_thread() {
  // On Linux the main thread's id equals the process id; other threads have ids of their own.
  return syscall(SYS_gettid) == getpid();
}

}  // namespace

// The last three members are built from references to the context, the engine and each other, so
// the declaration order in the class must stay as it is.
App::App(ApplicationContext context, std::unique_ptr<Engine> engine, SetupHook hook)
    : context_(std::move(context)),
      engine_(std::move(engine)),
      hook_(std::move(hook)),
      events_(*engine_),
      commands_(context_, *engine_, events_),
      bridge_(context_.command_authority, commands_) {}

Expected<std::unique_ptr<App>> App::build(ApplicationContext context,
                                          std::unique_ptr<Engine> engine, SetupHook hook) {
  if (!engine) return Error{"no platform engine was given"};
  if (!context.file_provider) return Error{"the application context has no file provider"};
  if (!on_main_thread()) {
    return Error{"the event loop must be created on the main thread"};
  }
  if (Status failed = engine->create_event_loop()) return *failed;

  std::unique_ptr<App> app(new App(std::move(context), std::move(engine), std::move(hook)));
  app->context_.file_provider->prepare_files();
  const FileProvider& files = *app->context_.file_provider;
  const SecuritySettings& security = app->context_.configuration.app.security;
  // The captured references point into the heap-allocated App, so they hold only while that object
  // lives.
  app->engine_->serve_scheme(app_scheme, [&files, &security](std::string_view address) {
    return answer_scheme_request(files, security, address);
  });
  app->engine_->receive_bridge_calls(
      [bridge = &app->bridge_](const BridgeCall& call) { return bridge->handle(call); });
  return app;
}

void App::on_ready() {
  for (const WindowSettings& window : context_.configuration.app.windows) {
    if (!window.create) continue;
    if (Status failed = engine_->create_window(window, context_.window_icon)) {
      std::fprintf(stderr, "failed to set up the application: window \"%s\": %s\n",
                   window.label.c_str(), failed->message.c_str());
      engine_->stop(setup_failure_exit_code);
      // Returning here skips the remaining windows and the hook.
      return;
    }
  }
  if (Status failed = hook_(*this)) {
    std::fprintf(stderr, "failed to set up the application: %s\n", failed->message.c_str());
    engine_->stop(setup_failure_exit_code);
  }
}

int App::run_until_closed() {
  return engine_->run_event_loop([this] { on_ready(); });
}

void App::run() {
  const int code = run_until_closed();
  std::fflush(nullptr);
  std::exit(code);
}

}  // namespace veltrano::framework
