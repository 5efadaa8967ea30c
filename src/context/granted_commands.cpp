/*
 * Builds the framework's permission definitions and the table of commands the main window may
 * call, both from one static list of command groups. The catalogue defines an allow and a deny
 * permission for each listed command, granted or not, and gives each group a default set. The
 * table holds only the granted commands, each tied to the window label "main". Moving a command
 * between a group's two lists therefore changes what the window may call as well as the group's
 * defaults.
 */
#include "src/context/granted_commands.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "src/context/context_build_failure.h"

namespace veltrano::context {

namespace {

// A command belongs in just one of the two lists. The views point at string literals, so they stay
// valid for the life of the process.
struct CommandGroup {
  std::string_view key;
  std::vector<std::string_view> granted;
  std::vector<std::string_view> not_granted;
};

// Every group's commands; the granted ones are those of the group's default set.
const std::vector<CommandGroup>& command_groups() {
  // Built on the first call and then shared; the language makes this initialisation happen once
  // even if threads race to it. The granted lists hold 8 + 4 + 5 + 0 + 22 + 8 + 1 + 12 + 4 + 28 =
  // 92 commands, in the order of the groups.
  static const std::vector<CommandGroup> groups{
      {"app",
       {"bundle_type", "framework_version", "identifier", "name", "register_listener",
        "remove_listener", "supports_multiple_windows", "version"},
       {"default_window_icon", "hide", "set_app_theme", "show"}},
      {"event", {"emit", "emit_to", "listen", "unlisten"}, {}},
      {"image", {"from_bytes", "from_path", "new", "rgba", "size"}, {}},
      {"log", {}, {"log"}},
      {"menu",
       {"append",
        "create_default",
        "get",
        "insert",
        "is_checked",
        "is_enabled",
        "items",
        "new",
        "popup",
        "prepend",
        "remove",
        "remove_at",
        "set_accelerator",
        "set_as_app_menu",
        "set_as_help_menu",
        "set_as_window_list_menu",
        "set_as_window_menu",
        "set_checked",
        "set_enabled",
        "set_icon",
        "set_text",
        "text"},
       {}},
      {"path",
       {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
        "resolve_directory"},
       {}},
      {"resources", {"close"}, {}},
      {"tray",
       {"get_by_id", "get_default", "new", "remove_by_id", "set_icon", "set_icon_as_template",
        "set_menu", "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip",
        "set_visible"},
       {}},
      {"webview",
       {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"},
       {"create_webview", "create_webview_window", "set_webview_focus", "set_webview_position",
        "set_webview_size", "set_webview_zoom", "webview_close", "webview_hide", "webview_show"}},
      {"window",
       {"activity_name",      "available_monitors", "current_monitor", "cursor_position",
        "get_all_windows",    "inner_position",     "inner_size",      "internal_toggle_maximize",
        "is_always_on_top",   "is_closable",        "is_decorated",    "is_enabled",
        "is_focused",         "is_fullscreen",      "is_maximizable",  "is_maximized",
        "is_minimizable",     "is_minimized",       "is_resizable",    "is_visible",
        "monitor_from_point", "outer_position",     "outer_size",      "primary_monitor",
        "scale_factor",       "scene_identifier",   "theme",           "title"},
       {"center",
        "close",
        "create",
        "destroy",
        "hide",
        "maximize",
        "minimize",
        "set_always_on_top",
        "set_decorations",
        "set_focus",
        "set_fullscreen",
        "set_icon",
        "set_position",
        "set_resizable",
        "set_size",
        "set_title",
        "show",
        "start_dragging",
        "toggle_maximize",
        "unmaximize",
        "unminimize"}},
  };
  return groups;
}

// The order in which the core group's default set names the group default sets.
constexpr std::string_view core_default_order[] = {"path",  "event",     "window", "webview", "app",
                                                   "image", "resources", "menu",   "tray"};

// Permission names use hyphens where commands use underscores: "allow" and "set_app_theme" give
// "allow-set-app-theme".
std::string permission_name(std::string_view verb, std::string_view command) {
  std::string name = std::string(verb) + "-" + std::string(command);
  std::replace(name.begin(), name.end(), '_', '-');
  return name;
}

framework::PermissionGroup group_definitions(const CommandGroup& group) {
  framework::PermissionGroup definitions;
  std::vector<std::string_view> commands = group.granted;
  commands.insert(commands.end(), group.not_granted.begin(), group.not_granted.end());
  for (std::string_view command : commands) {
    // The permission's name is hyphenated, but the command inside keeps its underscores, the
    // spelling the granted table also uses.
    definitions.permissions[permission_name("allow", command)].allowed_commands.emplace_back(
        command);
    definitions.permissions[permission_name("deny", command)].denied_commands.emplace_back(command);
  }
  // The logging plugin's default set allows its command; nothing grants that set.
  const auto& defaults = group.key == "log" ? group.not_granted : group.granted;
  for (std::string_view command : defaults) {
    // Built by the same function as the definitions above, so each name in the default set matches
    // a permission of this group.
    definitions.default_set.permissions.push_back(permission_name("allow", command));
  }
  return definitions;
}

}  // namespace

framework::PermissionCatalogue build_permission_catalogue() {
  framework::PermissionCatalogue catalogue;
  for (const CommandGroup& group : command_groups()) {
    catalogue.groups.emplace(std::string(group.key), group_definitions(group));
  }
  // The core group defines no permissions itself; its default set only refers to the others, as in
  // "path:default". The log group is not among them.
  framework::PermissionGroup core;
  for (std::string_view group : core_default_order) {
    core.default_set.permissions.push_back(std::string(group) + ":default");
  }
  catalogue.groups.emplace("core", std::move(core));
  return catalogue;
}

framework::GrantedCommandTable build_granted_command_table() {
  std::vector<std::string> keys;
  for (const CommandGroup& group : command_groups()) {
    // The log group grants nothing today, and skipping it by key keeps its commands out of the
    // table even if its granted list is filled later.
    if (group.key == "log") continue;
    for (std::string_view command : group.granted) {
      // Keys join group and command unchanged, as in "window:is_focused". The prefix keeps equal
      // names apart: "new" appears in the image, menu and tray groups.
      keys.push_back(std::string(group.key) + ":" + std::string(command));
    }
  }
  // Sorting makes the table fill in key order, whatever the order of the groups and their lists.
  std::sort(keys.begin(), keys.end());

  framework::GrantedCommandTable table;
  for (std::string& key : keys) {
    // Parsed anew for each key, because the pattern is moved into that key's grant.
    auto pattern = framework::LabelPattern::parse("main");
    if (!pattern.ok()) throw ContextBuildFailure(pattern.error().message);
    framework::CommandGrant grant;
    grant.window_patterns.push_back(std::move(pattern.value()));
    // The key is moved out, so the strings in keys must not be read after this. The braces build
    // the vector from an initializer list, whose elements are copied, so CommandGrant must stay
    // copyable.
    table.granted.emplace(std::move(key), std::vector<framework::CommandGrant>{std::move(grant)});
  }
  return table;
}

}  // namespace veltrano::context
