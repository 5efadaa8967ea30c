#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "framework/application_context.h"
#include "framework/engine.h"

namespace veltrano::shell {

// A start-up step failed; main reports it and ends the process with exit code 101.
class StartupFailure : public std::runtime_error {
 public:
  explicit StartupFailure(const std::string& message) : std::runtime_error(message) {}
};

// What start-up is made of: the platform engine, the context builder and the stack of the
// thread that runs the builder.
struct StartupParts {
  std::function<std::unique_ptr<framework::Engine>()> make_engine;
  std::function<framework::ApplicationContext()> generate_context;
  std::size_t context_stack_size = 8 * 1024 * 1024;
};

// Starts the desktop shell on the real display with the generated context. Never returns: the
// process ends from inside the event loop.
[[noreturn]] void run();

// The same start-up over given parts.
[[noreturn]] void run(StartupParts parts);

}  // namespace veltrano::shell
