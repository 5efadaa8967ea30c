#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "core/result.h"
#include "rules/scope.h"
#include "store/connection.h"

namespace veltrano::security {

// The security columns of one clinic_settings row.
struct settings_row {
  std::string id;
  std::string clinic_id;
  std::string master_password_hash;
  bool master_password_set = false;
  std::string phone;
  std::string recovery_phone;

  bool has_master_password() const { return master_password_set && !master_password_hash.empty(); }

  // The row named by args[`p_settings_id`], for a caller who is a member of its clinic (and an
  // admin there when `admin_only`): 22P02 for a missing or non-text id, 42501 when the row
  // does not exist or the caller may not use it.
  static core::result<settings_row> load(store::connection& c, const nlohmann::json& args,
                                         const rules::scope& s, bool admin_only);
};

// The text of args[name]: 22P02 when absent or not a string.
core::result<std::string> text_arg(const nlohmann::json& args, const char* name);

// A readable refusal (P0001, status 400) whose message the screens may show as it is.
core::error refusal(std::string message);

}  // namespace veltrano::security
