#include "rules/row_rules.h"

namespace veltrano::rules {

std::optional<std::string> column_projection(const catalog::table& t, const catalog::column& c,
                                             const scope&, std::string_view alias) {
  if (!c.secret) return std::nullopt;
  if (t.name == "clinic_settings" && c.name == "master_password_hash") {
    std::string ref = alias.empty() ? "" : std::string(alias) + ".";
    ref += "\"" + c.name + "\"";
    return "(CASE WHEN " + ref + " IS NOT NULL AND " + ref + " <> '' THEN 'set' END)";
  }
  return std::string("NULL");
}

bool column_filterable(const catalog::table&, const catalog::column& c) {
  return !c.secret;
}

std::size_t insert_row_limit(const catalog::table& t) {
  // Coupons are generated in batches of at most 500.
  return t.name == "privilege_coupons" ? 500 : 1000;
}

}  // namespace veltrano::rules
