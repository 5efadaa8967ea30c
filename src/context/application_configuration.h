#pragma once

#include <string_view>

#include "framework/configuration.h"

namespace veltrano::context {

// The texts the configuration parses; fixed when the program is built.
struct ConfigurationTexts {
  std::string_view window_address;
  std::string_view development_address;
  std::string_view version;
};

// The hosted web client's address, a build setting.
ConfigurationTexts fixed_configuration_texts();

// The application's configuration; a text that does not parse stops the build with
// ContextBuildFailure.
framework::ApplicationConfiguration build_configuration(const ConfigurationTexts& texts);

// The package details with the version parsed as a semantic version.
framework::PackageDetails build_package_details(const ConfigurationTexts& texts);

}  // namespace veltrano::context
