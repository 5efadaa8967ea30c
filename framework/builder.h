#pragma once

#include <memory>

#include "framework/app.h"

namespace veltrano::framework {

// Collects what an application is built with; by default its start-up hook does nothing.
class Builder {
 public:
  explicit Builder(std::unique_ptr<Engine> engine);

  // Replaces the start-up hook (the previous one is released).
  Builder& setup(SetupHook hook);
  Expected<std::unique_ptr<App>> build(ApplicationContext context) &&;

 private:
  std::unique_ptr<Engine> engine_;
  SetupHook hook_;
};

}  // namespace veltrano::framework
