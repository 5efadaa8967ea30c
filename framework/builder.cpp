/*
 * Holds an engine and a hook until build moves both into App::build, so a second build would fail
 * there for lack of an engine.
 */
#include "framework/builder.h"

namespace veltrano::framework {

Builder::Builder(std::unique_ptr<Engine> engine)
    : engine_(std::move(engine)), hook_([](App&) -> Status { return std::nullopt; }) {}

Builder& Builder::setup(SetupHook hook) {
  hook_ = std::move(hook);
  return *this;
}

Expected<std::unique_ptr<App>> Builder::build(ApplicationContext context) && {
  return App::build(std::move(context), std::move(engine_), std::move(hook_));
}

}  // namespace veltrano::framework
