/*
 * Claims a message for a fresh public booking before it is sent. take looks up the booking by
 * clinic and client address, compares the recipient with the phones on record, adds
 * "event|recipient" to the booking's sent list and builds the template variables, mostly from
 * stored rows. Because the claim is written first, a repeated request finds the entry and is
 * refused; give_back removes it when the send fails.
 */
#include "functions/public_booking_sends.h"

#include <algorithm>

#include "auth/time_text.h"
#include "core/bounded_json.h"
#include "functions/phone_number.h"
#include "rules/stored_value.h"

namespace veltrano::functions {
namespace {

// One wording for a missing booking, a missing clinic and a recipient that does not match, so the
// answer does not tell which it was.
core::error refused() {
  return core::forbidden("This message can only be sent for a booking just made on this device.");
}

std::string trimmed(std::string s) {
  auto first = s.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  auto last = s.find_last_not_of(" \t");
  return s.substr(first, last - first + 1);
}

}  // namespace

bool public_booking_sends::valid_privilege_note(std::string_view note) {
  if (note.empty()) return true;
  constexpr std::string_view prefix = "Privilege Card ";
  // The prefix has 15 characters, so a note needs at least 16: "Privilege Card AB-12" passes,
  // "Privilege Card ab" does not.
  if (note.size() <= prefix.size() || note.substr(0, prefix.size()) != prefix) return false;
  std::string_view code = note.substr(prefix.size());
  if (code.size() > 40) return false;
  return std::all_of(code.begin(), code.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
  });
}

core::result<public_booking_sends::claim> public_booking_sends::take(
    store::connection& c, std::string_view clinic_id, std::string_view event_key,
    std::string_view recipient, std::string_view client_address,
    const nlohmann::json& client_variables, std::int64_t now) {
  // The window compares timestamp texts: with now at 12:00:00, a booking from 11:50:00 still
  // counts. Among bookings with the same created_at, the highest rowid wins.
  auto booking = c.query(
      "SELECT b.\"id\", b.\"phone\", b.\"sent\", a.\"date\", a.\"time\", p.\"name\" "
      "FROM \"public_bookings\" AS b "
      "JOIN \"appointments\" AS a ON a.\"id\" = b.\"appointment_id\" "
      "JOIN \"patients\" AS p ON p.\"id\" = a.\"patient_id\" "
      "WHERE b.\"clinic_id\" = ? AND b.\"client_address\" = ? AND b.\"created_at\" >= ? "
      "ORDER BY b.\"created_at\" DESC, b.rowid DESC LIMIT 1",
      {std::string(clinic_id), std::string(client_address),
       auth::timestamp_text(now - booking_window_seconds)});
  if (!booking) return std::move(booking).err();
  if (booking->data.empty()) return refused();
  const auto& row = booking->data[0];

  // A LEFT JOIN, so a clinic without a settings row is still found, with nulls for its settings.
  auto clinic = c.query(
      "SELECT c.\"name\", s.\"clinic_name\", s.\"phone\", s.\"booking_alert_phone\" "
      "FROM \"clinics\" AS c LEFT JOIN \"clinic_settings\" AS s ON s.\"clinic_id\" = c.\"id\" "
      "WHERE c.\"id\" = ?",
      {std::string(clinic_id)});
  if (!clinic) return std::move(clinic).err();
  if (clinic->data.empty()) return refused();
  const auto& info = clinic->data[0];

  std::string booking_phone = rules::text_or_empty(row[1]);
  std::string clinic_phone = trimmed(rules::text_or_empty(info[2]));
  bool allowed = false;
  if (event_key == "appointment_booked") {
    // An unreadable booking phone gives nullopt, which equals no recipient. The recipient has to
    // be in the WhatsApp form already.
    allowed = whatsapp_number(booking_phone) == std::string(recipient);
  } else {
    // The alert may go to the clinic's phone or to its booking alert phone.
    for (const auto& phone : {clinic_phone, rules::text_or_empty(info[3])}) {
      auto number = whatsapp_number(phone);
      if (number && *number == recipient) allowed = true;
    }
  }
  if (!allowed) return refused();

  claim out;
  out.booking_id = rules::text_or_empty(row[0]);
  out.entry = std::string(event_key) + "|" + std::string(recipient);
  auto sent = core::parse_json_or_discarded(rules::text_or_empty(row[2]));
  // A sent list that is not an array starts afresh.
  if (!sent.is_array()) sent = nlohmann::json::array();
  if (std::find(sent.begin(), sent.end(), out.entry) != sent.end())
    return core::forbidden("This message was already sent for this booking.");
  sent.push_back(out.entry);
  auto mark = c.execute("UPDATE \"public_bookings\" SET \"sent\" = ? WHERE \"id\" = ?",
                        {sent.dump(), out.booking_id});
  if (!mark) return std::move(mark).err();

  std::string clinic_name = trimmed(rules::text_or_empty(info[1]));
  // A blank name in the settings falls back to the clinic's own.
  if (clinic_name.empty()) clinic_name = rules::text_or_empty(info[0]);
  // "10:30:00" becomes "10:30".
  std::string time = rules::text_or_empty(row[4]).substr(0, 5);
  out.variables = {{"patient_name", rules::text_or_empty(row[5])},
                   {"clinic_name", clinic_name},
                   {"date", rules::text_or_empty(row[3])},
                   {"time", time}};
  // The patient is given the clinic's number, the clinic the patient's.
  if (event_key == "appointment_booked") {
    out.variables["contact_number"] = clinic_phone.empty() ? "the clinic" : clinic_phone;
  } else {
    out.variables["contact_number"] = booking_phone;
    std::string note;
    auto it = client_variables.find("privilege_note");
    if (it != client_variables.end() && it->is_string()) note = it->get<std::string>();
    if (!valid_privilege_note(note)) return core::bad_request("Invalid privilege note.");
    out.variables["privilege_note"] = note;
  }
  return out;
}

core::status public_booking_sends::give_back(store::connection& c, const claim& taken) {
  auto r = c.query("SELECT \"sent\" FROM \"public_bookings\" WHERE \"id\" = ?", {taken.booking_id});
  if (!r) return std::move(r).err();
  // A booking that is gone has nothing to give back.
  if (r->data.empty()) return core::ok_v;
  auto sent = core::parse_json_or_discarded(rules::text_or_empty(r->data[0][0]));
  if (!sent.is_array()) return core::ok_v;
  nlohmann::json kept = nlohmann::json::array();
  // Other entries stay, since the same booking may have sent another message.
  for (const auto& e : sent)
    if (e != taken.entry) kept.push_back(e);
  auto w = c.execute("UPDATE \"public_bookings\" SET \"sent\" = ? WHERE \"id\" = ?",
                     {kept.dump(), taken.booking_id});
  if (!w) return std::move(w).err();
  return core::ok_v;
}

}  // namespace veltrano::functions
