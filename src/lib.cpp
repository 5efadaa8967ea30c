/*
 * Starts the desktop shell: makes the engine, builds the application context on a separate thread
 * with a chosen stack size, then joins the two into an application and runs it on the calling
 * thread. A ContextBuild on the caller's stack carries the generator in and either a context or a
 * failure text out. A thread that cannot be created or an application that cannot be built throws
 * StartupFailure, while a failed context build prints its text and ends the process directly.
 */
#include "src/lib.h"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <source_location>

#include "framework/builder.h"
#include "framework/gtk/gtk_engine.h"
#include "src/context/generate_context.h"
#include "src/context/web_files.h"

namespace veltrano::shell {

namespace {

constexpr const char* context_thread_name = "context-builder";

framework::Status setup_hook(framework::App&) {
  return std::nullopt;
}

// The default argument is evaluated at the call, so the message names the line that called fail.
[[noreturn]] void fail(const std::string& message,
                       std::source_location where = std::source_location::current()) {
  throw StartupFailure("fatal error at src/lib.cpp:" + std::to_string(where.line()) + ":" +
                       std::to_string(where.column()) + ": " + message);
}

// What the context thread hands back through the join.
struct ContextBuild {
  std::function<framework::ApplicationContext()> generate;
  std::source_location called_from;
  std::optional<framework::ApplicationContext> context;
  std::string failure;
};

// An exception leaving a thread's start routine would terminate the process, so a std::exception
// is stored as text for run to print.
void* build_context(void* data) {
  auto* build = static_cast<ContextBuild*>(data);
  try {
    build->context.emplace(build->generate());
  } catch (const std::exception& error) {
    build->failure = std::string("thread '") + context_thread_name +
                     "' failed at src/lib.cpp:" + std::to_string(build->called_from.line()) + ":" +
                     std::to_string(build->called_from.column()) + ": " + error.what();
  }
  return nullptr;
}

// Runs the build on its own thread with the given stack and waits for it.
void run_context_thread(ContextBuild& build, std::size_t stack_size) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  int code = pthread_attr_setstacksize(&attributes, stack_size);
  pthread_t thread;
  // Skipped when the stack size was refused, so code keeps the first error.
  if (code == 0) code = pthread_create(&thread, &attributes, &build_context, &build);
  pthread_attr_destroy(&attributes);
  if (code != 0)
    fail(std::string("unable to create thread with 8MiB stack: ") + std::strerror(code));
  pthread_setname_np(thread, context_thread_name);
  // The join must come before run reads the build: it ends the thread's use of that stack object
  // and makes its writes visible.
  pthread_join(thread, nullptr);
}

}  // namespace

void run() {
  run(StartupParts{
      framework::gtk::make_engine,
      [] { return context::generate_context(generated::web_files()); },
  });
}

void run(StartupParts parts) {
  framework::Builder builder(parts.make_engine());
  builder.setup(setup_hook);

  ContextBuild build{std::move(parts.generate_context), std::source_location::current(), {}, {}};
  run_context_thread(build, parts.context_stack_size);
  if (!build.context) {
    std::fprintf(stderr, "generated context failed during creation: %s\n", build.failure.c_str());
    std::fflush(stderr);
    // _Exit runs no destructors or exit handlers.
    std::_Exit(framework::setup_failure_exit_code);
  }

  auto app = std::move(builder).build(std::move(*build.context));
  if (!app.ok()) fail("running the application failed: " + app.error().message);
  app.value()->run();
}

}  // namespace veltrano::shell
