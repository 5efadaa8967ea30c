/*
 * Reads a clinic's WhatsApp preferences and sends its event messages, logging each attempt. The
 * two lookups use a connection the caller provides, while deliver_message takes the service and
 * opens its own write. It consults neither lookup, so a caller checks the switch and passes the
 * sending number itself.
 */
#include "functions/clinic_messages.h"

#include "functions/phone_number.h"
#include "rules/stored_value.h"

namespace veltrano::functions {

core::result<bool> event_switched_off(store::connection& conn, const std::string& clinic_id,
                                      const std::string& event_key) {
  auto pref = conn.query(
      "SELECT \"whatsapp_enabled\" FROM \"notification_preferences\" WHERE \"clinic_id\" = ? AND "
      "\"event_key\" = ?",
      {clinic_id, event_key});
  if (!pref) return std::move(pref).err();
  // The empty check comes first because data[0] exists only when a row was found.
  return !pref->data.empty() && !rules::truthy(pref->data[0][0]);
}

core::result<std::optional<std::string>> own_sending_number(store::connection& conn,
                                                            const std::string& clinic_id) {
  auto own = conn.query(
      "SELECT \"whatsapp_mode\", \"whatsapp_own_number\" FROM \"clinic_settings\" WHERE "
      "\"clinic_id\" = ?",
      {clinic_id});
  if (!own) return std::move(own).err();
  // No settings row, or a mode other than "own", gives an empty optional, which is a success and
  // not an error.
  if (own->data.empty() || rules::text_or_empty(own->data[0][0]) != "own")
    return std::optional<std::string>{};
  return whatsapp_number(rules::text_or_empty(own->data[0][1]));
}

core::status deliver_message(service& svc, const std::string& clinic_id,
                             const std::string& event_key, const std::string& recipient,
                             const nlohmann::json& variables,
                             const std::optional<std::string>& from) {
  // Sent before the write below opens, so the database write does not span the provider call.
  auto sent = svc.whatsapp().send({recipient, event_key, variables, from});
  store::value cost, error_message, provider_id;
  if (sent) {
    if (sent->cost) cost = *sent->cost;
    if (!sent->provider_message_id.empty()) provider_id = sent->provider_message_id;
  } else {
    // A failed send does not return yet: its message goes into the log row first.
    error_message = sent.err().message;
  }
  auto logged = svc.db().write([&](store::connection& conn) -> core::status {
    auto r = conn.execute(
        "INSERT INTO \"message_logs\" (\"clinic_id\", \"channel\", \"event_key\", \"recipient\", "
        "\"status\", \"cost\", \"error_message\", \"variables\", \"provider_message_id\") VALUES "
        "(?, 'whatsapp', ?, ?, ?, ?, ?, ?, ?)",
        {clinic_id, event_key, recipient, std::string(sent ? "sent" : "failed"), cost,
         error_message, variables.dump(), provider_id});
    if (!r) return std::move(r).err();
    return core::ok_v;
  });
  // A failed log write is answered ahead of the provider's result, so an error here can follow a
  // message that was already sent.
  if (!logged) return logged;
  if (!sent) return std::move(sent).err();
  return core::ok_v;
}

}  // namespace veltrano::functions
