/*
 * Turns three texts into the application's configuration and its package details. Both builders
 * take the texts as a parameter, so they work the same over the fixed set or any other. A text
 * that fails to parse throws ContextBuildFailure with the parser's message, so a caller receives a
 * whole result or none. The two addresses are checked while the configuration is built, the
 * version only while the package details are.
 */
#include "src/context/application_configuration.h"

#include "src/context/context_build_failure.h"
#include "src/context/hosted_address.h"

namespace veltrano::context {

namespace {

constexpr std::string_view product_name = "Veltrano";

framework::Url must_parse_url(std::string_view text) {
  auto url = framework::parse_url(text);
  if (!url.ok()) throw ContextBuildFailure(url.error().message);
  return url.value();
}

}  // namespace

ConfigurationTexts fixed_configuration_texts() {
  // The values follow the field order of ConfigurationTexts. All three fields are string views, so
  // swapping two would still compile.
  return {hosted_address(), "http://localhost:5173/", "0.1.0"};
}

framework::ApplicationConfiguration build_configuration(const ConfigurationTexts& texts) {
  framework::ApplicationConfiguration configuration;
  const std::string name(product_name);
  const std::string version(texts.version);
  const std::string identifier = "com.quensira.dental";

  framework::WindowSettings window;
  window.label = "main";
  window.address = framework::WindowAddress::external_address(must_parse_url(texts.window_address));
  window.title = name;
  window.width = 1280;
  window.height = 800;

  // The window is moved from here, so its fields must be set above this line.
  configuration.app.windows.push_back(std::move(window));
  configuration.app.security = framework::SecuritySettings{};
  configuration.app.tray_icon = false;
  configuration.app.global_script_interface = false;
  configuration.app.private_platform_interfaces = false;
  configuration.app.desktop_application_identifier = false;

  configuration.build.development_address = must_parse_url(texts.development_address);
  configuration.build.front_end_folder = "../dist";

  configuration.bundle.all_targets = true;
  configuration.bundle.icon_files = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                                     "icons/icon.icns", "icons/icon.ico"};
  configuration.bundle.install_mode = {framework::WebViewInstallMode::Kind::download_bootstrapper,
                                       true, std::nullopt};

  configuration.plugins = {};
  configuration.product_name = name;
  // Copied as plain text: a version such as "1.x" passes here and is refused only by
  // build_package_details.
  configuration.version = version;
  configuration.identifier = identifier;
  return configuration;
}

framework::PackageDetails build_package_details(const ConfigurationTexts& texts) {
  auto version = framework::parse_semantic_version(texts.version);
  if (!version.ok()) throw ContextBuildFailure(version.error().message);
  return {std::string(product_name), version.value(), "you", "A Webview App", "app"};
}

}  // namespace veltrano::context
