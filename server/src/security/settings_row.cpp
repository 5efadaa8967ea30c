/*
 * Loads the clinic_settings row a procedure works on and checks the caller's rights to it, with
 * the argument and refusal helpers the procedures share.
 */
#include "security/settings_row.h"

#include "rules/stored_value.h"

namespace veltrano::security {

// A missing argument and one of another type, null included, give the same error; empty text is
// accepted.
core::result<std::string> text_arg(const nlohmann::json& args, const char* name) {
  auto it = args.find(name);
  if (it == args.end() || !it->is_string())
    return core::bad_request(std::string("Argument ") + name + " must be text.", "22P02");
  return it->get<std::string>();
}

core::error refusal(std::string message) {
  return core::bad_request(std::move(message), "P0001");
}

// Permission depends on the row's clinic, so the row is read before the caller can be checked. An
// unknown id gets the same answer as a forbidden one, so the reply doesn't reveal which ids exist.
core::result<settings_row> settings_row::load(store::connection& c, const nlohmann::json& args,
                                              const rules::scope& s, bool admin_only) {
  auto id = text_arg(args, "p_settings_id");
  if (!id) return std::move(id).err();
  auto r = c.query(
      "SELECT \"id\", \"clinic_id\", \"master_password_hash\", \"master_password_set\", "
      "\"phone\", \"recovery_phone\" FROM \"clinic_settings\" WHERE \"id\" = ?",
      {rules::lower_ascii(*id)});
  if (!r) return std::move(r).err();
  if (r->data.empty()) return core::forbidden("Permission denied.");
  const auto& cells = r->data[0];
  settings_row row;
  row.id = rules::text_or_empty(cells[0]);
  row.clinic_id = rules::text_or_empty(cells[1]);
  row.master_password_hash = rules::text_or_empty(cells[2]);
  row.master_password_set = rules::truthy(cells[3]);
  row.phone = rules::text_or_empty(cells[4]);
  row.recovery_phone = rules::text_or_empty(cells[5]);
  if (admin_only ? !s.is_admin(row.clinic_id) : !s.is_member(row.clinic_id))
    return core::forbidden("Permission denied.");
  return row;
}

}  // namespace veltrano::security
