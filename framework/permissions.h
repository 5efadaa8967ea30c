#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/expected.h"
#include "framework/label_pattern.h"

namespace veltrano::framework {

// Where the calling page comes from: the application's own content, or a remote address.
struct PageOrigin {
  bool local = true;
  std::string address;

  static PageOrigin application() { return {true, {}}; }
  static PageOrigin remote(std::string address) { return {false, std::move(address)}; }
};

// The pages a grant applies to: local ones, or remote ones whose address matches a pattern.
struct AllowedOrigin {
  std::optional<LabelPattern> remote_address;

  bool local() const { return !remote_address.has_value(); }
  bool admits(const PageOrigin& origin) const;
};

struct CommandGrant {
  std::vector<LabelPattern> window_patterns;
  std::vector<LabelPattern> webview_patterns;
  AllowedOrigin allowed_origin;
  std::optional<std::uint64_t> scope_key;
};

struct ScopeValues {
  std::vector<std::string> allow;
  std::vector<std::string> deny;
};

// The resolved grants: command key ("group:command") to the grants that name it.
struct GrantedCommandTable {
  std::map<std::string, std::vector<CommandGrant>> granted;
  std::map<std::string, std::vector<CommandGrant>> denied;
  std::map<std::uint64_t, ScopeValues> command_scopes;
  std::map<std::string, ScopeValues> global_scopes;
  bool judges_own_commands = false;
};

struct PermissionSet {
  std::string description;
  std::vector<std::string> permissions;
};

struct Permission {
  std::vector<std::string> allowed_commands;
  std::vector<std::string> denied_commands;
};

struct PermissionGroup {
  PermissionSet default_set;
  std::map<std::string, Permission> permissions;
};

// The framework's permission definitions by group key.
struct PermissionCatalogue {
  std::map<std::string, PermissionGroup> groups;
};

// Decides whether a page may call a built-in command.
class CommandAuthority {
 public:
  CommandAuthority(PermissionCatalogue catalogue, GrantedCommandTable table)
      : catalogue_(std::move(catalogue)), table_(std::move(table)) {}

  // The grants that allow the call, or an error naming why it was refused.
  Expected<std::vector<const CommandGrant*>> judge_request(std::string_view key,
                                                           std::string_view window_label,
                                                           std::string_view webview_label,
                                                           const PageOrigin& origin) const;

  const PermissionCatalogue& catalogue() const { return catalogue_; }
  const GrantedCommandTable& table() const { return table_; }

 private:
  PermissionCatalogue catalogue_;
  GrantedCommandTable table_;
};

}  // namespace veltrano::framework
