/*
 * Takes an online booking from the public page and stores it as a pending appointment. The checks
 * run from limits and clinic, through the form, to opening hours and free lanes, all ahead of the
 * first INSERT here. After them the call finds or adds the patient, inserts the appointment, logs
 * it in public_bookings and queues a change notice for the commit. Patients belong to the root
 * clinic, while the appointment, hours, doctors and overlaps go by the clinic the caller named.
 * One reading of the clock serves all limits and timestamps.
 */
#include "booking/public_booking.h"

#include <algorithm>

#include "booking/booking_form.h"
#include "booking/opening_hours.h"
#include "booking/plain_text.h"
#include "booking/public_clinic.h"
#include "booking/public_messages.h"
#include "catalog/value_codec.h"
#include "limits/rate_limiter.h"
#include "rules/stored_value.h"

namespace veltrano::booking {

namespace {

store::value optional_text(const std::optional<std::string>& s) {
  return s ? store::value(*s) : store::value();
}

// Appointments of the clinic on the day, not cancelled, whose interval meets
// [start, start + duration). A null duration reads as 30; a zero one blocks nothing.
core::result<std::int64_t> overlapping(store::connection& c, const std::string& clinic_id,
                                       const booking_form& f) {
  auto r = c.query(
      "SELECT \"time\", coalesce(\"duration_minutes\", 30) FROM \"appointments\" "
      "WHERE \"clinic_id\" = ? AND \"date\" = ? AND \"time\" IS NOT NULL "
      "AND \"status\" <> 'cancelled'",
      {clinic_id, f.date});
  if (!r) return std::move(r).err();
  const int end = f.start_minute + f.duration_minutes;
  std::int64_t n = 0;
  for (const auto& row : r->data) {
    auto start = clock_minutes(rules::text_or_empty(row[0]));
    const auto* length = std::get_if<std::int64_t>(&row[1]);
    if (!start || !length || *length <= 0) continue;
    // Intervals are half-open: for 10:00 to 10:30 (600 to 630), an appointment at 09:45 for 30
    // minutes ends at 615 and counts, while one starting at 630 or ending at 600 does not.
    if (*start<end&& * start + *length> f.start_minute) ++n;
  }
  return n;
}

// The root clinic's patient with this phone and this name (trimmed, case ignored), oldest
// first; nullopt when there is none.
core::result<std::optional<std::string>> existing_patient(store::connection& c,
                                                          const std::string& root_id,
                                                          const booking_form& f) {
  auto r = c.query(
      "SELECT \"id\", \"name\" FROM \"patients\" WHERE \"clinic_id\" = ? AND \"phone\" = ? "
      "ORDER BY \"created_at\", rowid",
      {root_id, f.phone});
  if (!r) return std::move(r).err();
  const std::string wanted = rules::lower_ascii(f.name);
  for (const auto& row : r->data) {
    // Only the stored name is trimmed here; f.name is used as read_booking_form left it.
    if (rules::lower_ascii(trim_spaces(rules::text_or_empty(row[1]))) == wanted) {
      return rules::text_of(row[0]);
    }
  }
  return std::optional<std::string>();
}

// Expects at least one row, since at(0) throws on an empty result. A column the catalog does not
// know is decoded as text.
nlohmann::json decoded_row(const catalog::table& t, const store::rows& rows) {
  nlohmann::json out = nlohmann::json::object();
  for (std::size_t i = 0; i < rows.columns.size(); ++i) {
    const catalog::column* col = t.find(rows.columns[i]);
    out[rows.columns[i]] =
        catalog::decode_value(col ? col->type : catalog::col_type::text, rows.data.at(0).at(i));
  }
  return out;
}

}  // namespace

core::result<nlohmann::json> create_public_booking(rest::rpc_context& ctx,
                                                   const nlohmann::json& args,
                                                   const procedure_env& env) {
  store::connection& c = ctx.conn;
  const std::int64_t now_ms = env.now();
  const clinic_now now = clinic_now_at(now_ms);
  auto admitted = limits::rate_limiter::admit(
      c, {{rate_key("create_public_booking", ctx.client_address), env.limits.bookings_per_hour}},
      now_ms, message::too_many_bookings);
  if (!admitted) return std::move(admitted).err();

  // A missing, non-text or malformed id ends in the same refusal as an unknown clinic, unlike
  // get_public_busy_slots, which reports a bad argument.
  auto id_arg = args.find("p_clinic_id");
  const std::string clinic_id =
      id_arg != args.end() && id_arg->is_string() ? canonical_uuid(id_arg->get<std::string>()) : "";
  if (clinic_id.empty()) return patient_refusal(message::link_inactive);
  auto clinic = clinic_by_id(c, clinic_id);
  if (!clinic) return std::move(clinic).err();
  if (!*clinic || !(*clinic)->has_slug) return patient_refusal(message::link_inactive);

  auto form = read_booking_form(args, now);
  if (!form) return std::move(form).err();
  // This limit waits for the form because its key needs the phone. The clinic id is part of the
  // key, so the same phone has a separate count at each clinic.
  auto per_phone = limits::rate_limiter::admit(
      c,
      {{rate_key("create_public_booking:phone", clinic_id + ":" + form->phone),
        env.limits.bookings_per_phone_day}},
      now_ms, message::too_many_for_phone);
  if (!per_phone) return std::move(per_phone).err();

  // Two scalar subqueries give exactly one row even without settings or doctors, so at(0) holds.
  // Hours that are no JSON object fall back to 09:00 to 20:00 in working_windows.
  auto clinic_row = c.query(
      "SELECT (SELECT \"operating_hours\" FROM \"clinic_settings\" WHERE \"clinic_id\" = ?), "
      "(SELECT count(*) FROM \"doctors\" WHERE \"clinic_id\" = ?)",
      {clinic_id, clinic_id});
  if (!clinic_row) return std::move(clinic_row).err();
  const nlohmann::json hours =
      catalog::decode_value(catalog::col_type::json, clinic_row->data.at(0).at(0));
  const auto* doctors = std::get_if<std::int64_t>(&clinic_row->data.at(0).at(1));
  // Each doctor is a lane for one appointment at a time, and a clinic with none listed still has
  // one. With 2 doctors, one overlap leaves room and two refuse.
  const std::int64_t lanes = std::max<std::int64_t>(doctors ? *doctors : 0, 1);

  if (!slot_in_hours(hours, weekday_of(form->day), form->start_minute, form->duration_minutes)) {
    return patient_refusal(message::closed);
  }
  // The count holds for the insert below only while no other writer comes between the two.
  auto taken = overlapping(c, clinic_id, *form);
  if (!taken) return std::move(taken).err();
  if (*taken >= lanes) return patient_refusal(message::taken);

  auto patient = existing_patient(c, (*clinic)->root_id, *form);
  if (!patient) return std::move(patient).err();
  std::string patient_id;
  if (*patient) {
    patient_id = **patient;
  } else {
    // The id is left to the database and read back through RETURNING, so this INSERT goes through
    // query.
    auto added = c.query(
        "INSERT INTO \"patients\" (\"clinic_id\", \"name\", \"phone\", \"age\", \"gender\", "
        "\"registered_at\", \"created_at\") VALUES (?, ?, ?, ?, ?, ?, ?) RETURNING \"id\"",
        {(*clinic)->root_id, form->name, form->phone,
         form->age ? store::value(*form->age) : store::value(), optional_text(form->gender),
         now.utc_text, now.utc_text});
    if (!added) return std::move(added).err();
    patient_id = rules::text_or_empty(added->data.at(0).at(0));
  }

  // No doctor is assigned, so the row takes up a lane, not a particular doctor. RETURNING * hands
  // back the whole row, defaults included, for the change notice.
  auto appointment = c.query(
      "INSERT INTO \"appointments\" (\"clinic_id\", \"patient_id\", \"doctor_id\", \"date\", "
      "\"time\", \"duration_minutes\", \"status\", \"source\", \"notes\", \"created_at\") "
      "VALUES (?, ?, NULL, ?, ?, ?, 'pending', 'online', ?, ?) RETURNING *",
      {clinic_id, patient_id, form->date, form->time,
       static_cast<std::int64_t>(form->duration_minutes), optional_text(form->notes),
       now.utc_text});
  if (!appointment) return std::move(appointment).err();
  const catalog::table* appointments = ctx.schema.find("appointments");
  if (!appointments) return core::internal("booking: the catalog has no appointments table");
  nlohmann::json record = decoded_row(*appointments, *appointment);
  // Copied out now, because record is moved into the commit callback below.
  const std::string appointment_id = record.value("id", "");

  // redeem_privilege_coupon looks for this row by clinic, phone and client address; without it,
  // this booking would not open the way to a redeem.
  auto logged = c.execute(
      "INSERT INTO \"public_bookings\" (\"clinic_id\", \"appointment_id\", \"phone\", "
      "\"client_address\", \"created_at\") VALUES (?, ?, ?, ?, ?)",
      {clinic_id, appointment_id, form->phone, std::string(ctx.client_address), now.utc_text});
  if (!logged) return std::move(logged).err();

  if (appointments->published) {
    // Waiting for the commit keeps a rolled-back booking from being announced. The callback holds
    // plain pointers to ctx.changes and the catalog table, which must both live until then.
    c.on_commit([sink = &ctx.changes, appointments, record = std::move(record)]() mutable {
      sink->on_change(*appointments, "INSERT", std::move(record), nullptr);
    });
  }
  return nlohmann::json{{"appointment_id", appointment_id}};
}

}  // namespace veltrano::booking
