/*
 * Defines the settings an application is started with, as plain data with defaults and no
 * validation. The root structure nests the sections for the application, its build and its bundle,
 * and the window list hangs below the application section. Start-up code walks that list to create
 * windows, while the built-in commands read the product name, version and identifier. An empty
 * optional means that no value was given, which differs from zero, false or an empty string.
 */
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "framework/semantic_version.h"
#include "framework/url.h"

namespace veltrano::framework {

// Where a window's web view goes first: a page of the application scheme or an outside address.
struct WindowAddress {
  enum class Kind { app_page, external };
  Kind kind = Kind::app_page;
  std::string app_page = "index.html";
  Url external;

  // Fills the members by position, so their order matters. The page is set to an empty string
  // here, replacing the "index.html" default.
  static WindowAddress external_address(Url url) { return {Kind::external, {}, std::move(url)}; }
};

enum class WindowTheme { light, dark };

// One window and its web view. The member defaults are the framework's defaults.
struct WindowSettings {
  // Commands and events address a window by this label, so two entries left at the default would
  // both claim "main".
  std::string label = "main";
  // When false, start-up passes over this entry and goes on to the next.
  bool create = true;
  WindowAddress address;
  std::string title = "Application";
  double width = 800;
  double height = 600;
  // Each coordinate is optional on its own, so 0 is a real position and differs from leaving it
  // unset.
  std::optional<double> x;
  std::optional<double> y;
  bool center = false;
  std::optional<double> min_width;
  std::optional<double> min_height;
  std::optional<double> max_width;
  std::optional<double> max_height;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool maximized = false;
  bool fullscreen = false;
  bool focus = true;
  bool focusable = true;
  bool transparent = false;
  bool visible = true;
  bool decorations = true;
  bool shadow = true;
  bool always_on_top = false;
  bool always_on_bottom = false;
  bool skip_taskbar = false;
  bool visible_on_all_workspaces = false;
  std::optional<std::string> parent;
  std::optional<std::string> window_class_name;
  std::optional<WindowTheme> theme;
  bool title_bar_visible = true;
  std::optional<std::uint32_t> background_colour;

  // Web view.
  std::optional<std::string> user_agent;
  std::optional<Url> proxy;
  bool incognito = false;
  std::optional<std::string> data_directory;
  std::optional<std::string> data_store_identifier;
  bool secure_app_scheme = false;
  bool drag_drop = true;
  bool link_previews = true;
  bool zoom_hotkeys = false;
  bool browser_extensions = false;
  bool scripts = true;
  // Three states: on, off, or no choice made, unlike the plain switches above.
  std::optional<bool> devtools;
};

// The file-access protocol: off unless enabled, with the paths it may serve.
struct FileAccessProtocol {
  bool enabled = false;
  std::vector<std::string> scope;
};

struct SecuritySettings {
  std::optional<std::string> content_security_policy;
  std::optional<std::string> development_content_security_policy;
  bool keep_policies_unmodified = false;
  std::map<std::string, std::string> extra_response_headers;
  // Declares the enumeration and the member of that type in one statement.
  enum class PagePattern { plain, isolated } pattern = PagePattern::plain;
  FileAccessProtocol file_access;
  bool freeze_prototype = false;
  std::vector<std::string> capabilities;
};

struct ApplicationSection {
  // Windows are created in this order, and the first failure ends start-up. With an empty list no
  // window is created and the hook runs straight away.
  std::vector<WindowSettings> windows;
  SecuritySettings security;
  bool tray_icon = false;
  bool global_script_interface = false;
  bool private_platform_interfaces = false;
  bool desktop_application_identifier = false;
};

struct BuildSection {
  std::optional<Url> development_address;
  std::optional<std::string> front_end_folder;
  std::optional<std::string> before_development_command;
  std::optional<std::string> before_build_command;
  std::optional<std::string> before_bundle_command;
};

// How the packaging step would provide the web-view runtime on platforms that need one.
struct WebViewInstallMode {
  // The first enumerator is also the default of the member below.
  enum class Kind {
    download_bootstrapper,
    embed_bootstrapper,
    offline_installer,
    fixed_runtime,
    skip
  };
  Kind kind = Kind::download_bootstrapper;
  bool silent = true;
  std::optional<std::string> fixed_runtime_folder;
};

struct BundleSection {
  bool all_targets = true;
  std::vector<std::string> icon_files;
  WebViewInstallMode install_mode;
};

struct ApplicationConfiguration {
  // When unset, the "name" command answers with the package name instead.
  std::optional<std::string> product_name;
  std::optional<std::string> version;
  // Has no fallback, unlike the name and version; it is also what the known directories are
  // derived from.
  std::string identifier;
  std::optional<std::string> main_executable_name;
  std::optional<std::string> schema_reference;
  ApplicationSection app;
  BuildSection build;
  BundleSection bundle;
  std::map<std::string, std::string> plugins;
};

struct PackageDetails {
  std::string name;
  SemanticVersion version;
  std::string authors;
  std::string description;
  std::string package_name;
};

// Straight (not premultiplied) RGBA pixels, top row first, borrowed from constant data.
struct WindowIcon {
  // Four bytes make one pixel, so a 32 by 32 icon takes 4096 bytes. The span does not own them, so
  // the data must outlive every copy of the icon.
  std::span<const std::uint8_t> pixels;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

}  // namespace veltrano::framework
