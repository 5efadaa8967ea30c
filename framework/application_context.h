#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/configuration.h"
#include "framework/file_provider.h"
#include "framework/permissions.h"

namespace veltrano::framework {

// Everything the framework needs to start an application, fixed when the program is built.
struct ApplicationContext {
  ApplicationConfiguration configuration;
  PackageDetails package_details;
  std::optional<WindowIcon> application_icon;
  std::optional<WindowIcon> window_icon;
  CommandAuthority command_authority;
  std::unique_ptr<FileProvider> file_provider;
  std::optional<std::vector<std::string>> plugin_scripts;
};

}  // namespace veltrano::framework
