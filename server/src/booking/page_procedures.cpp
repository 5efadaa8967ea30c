/*
 * Answers the booking page's read calls as JSON. The reads by slug go through slug_clinic, which
 * spends one shared rate limit and finds the clinic; the single-setting ones use setting_answer on
 * top of it, and colour and alert phone then only tidy its result. get_public_busy_slots stands
 * apart: it takes a clinic id and a date, has its own limit, and applies the row filter that
 * create_public_booking uses for overlaps. Rate counts live in env.reads. An unknown clinic gives
 * an empty array or null rather than an error.
 */
#include "booking/page_procedures.h"

#include <optional>
#include <string>

#include "booking/coupon_check.h"
#include "booking/plain_text.h"
#include "booking/public_clinic.h"
#include "booking/public_messages.h"
#include "catalog/value_codec.h"
#include "rules/stored_value.h"

namespace veltrano::booking {

namespace {

// The shared part of the slug reads: the page-read limit, the argument, the clinic.
core::result<std::optional<public_clinic>> slug_clinic(rest::rpc_context& ctx,
                                                       const nlohmann::json& args,
                                                       const procedure_env& env) {
  // One key serves every slug read, so a page that calls all five uses five of the same allowance.
  auto admitted =
      env.reads->admit({{rate_key("booking_page", ctx.client_address), env.limits.page_reads}},
                       env.now(), message::too_many);
  if (!admitted) return std::move(admitted).err();
  auto slug = text_argument(args, "p_slug");
  if (!slug) return std::move(slug).err();
  return clinic_by_slug(ctx.conn, *slug);
}

// One text setting of the clinic's settings row; nullopt without a row or a value.
// `column` is always one of this file's literals.
core::result<std::optional<std::string>> setting_text(store::connection& c,
                                                      const std::string& clinic_id,
                                                      const char* column) {
  // SQL cannot bind a column name as a parameter, hence the joined text; the clinic id still goes
  // through the placeholder.
  auto r = c.query(
      std::string("SELECT \"") + column + "\" FROM \"clinic_settings\" WHERE \"clinic_id\" = ?",
      {clinic_id});
  if (!r) return std::move(r).err();
  if (r->data.empty()) return std::optional<std::string>();
  return rules::text_of(r->data[0][0]);
}

// Folds three cases into null: no clinic, no settings row and no value. Failures of the limit, the
// argument or a query stay errors.
core::result<nlohmann::json> setting_answer(rest::rpc_context& ctx, const nlohmann::json& args,
                                            const procedure_env& env, const char* column) {
  auto clinic = slug_clinic(ctx, args, env);
  if (!clinic) return std::move(clinic).err();
  if (!*clinic) return nlohmann::json(nullptr);
  auto value = setting_text(ctx.conn, (*clinic)->id, column);
  if (!value) return std::move(value).err();
  if (!*value) return nlohmann::json(nullptr);
  return nlohmann::json(**value);
}

// Needs exactly seven bytes: "#1a2B3c" passes, while "#fff" and "#1a2b3c80" fail by length.
bool hex_colour(const std::string& s) {
  if (s.size() != 7 || s[0] != '#') return false;
  for (std::size_t i = 1; i < s.size(); ++i) {
    const char c = s[i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
  }
  return true;
}

}  // namespace

core::result<nlohmann::json> get_clinic_booking_info(rest::rpc_context& ctx,
                                                     const nlohmann::json& args,
                                                     const procedure_env& env) {
  auto clinic = slug_clinic(ctx, args, env);
  if (!clinic) return std::move(clinic).err();
  if (!*clinic) return nlohmann::json::array();
  // The LEFT JOIN keeps a clinic that has no settings row; its settings columns are then NULL.
  // Doctors are counted by this clinic's own id, not the root's.
  auto r = ctx.conn.query(
      "SELECT c.\"name\", s.\"clinic_name\", s.\"tagline\", s.\"phone\", s.\"logo_url\", "
      "s.\"operating_hours\", (SELECT count(*) FROM \"doctors\" AS d WHERE d.\"clinic_id\" = "
      "c.\"id\") "
      "FROM \"clinics\" AS c LEFT JOIN \"clinic_settings\" AS s ON s.\"clinic_id\" = c.\"id\" "
      "WHERE c.\"id\" = ?",
      {(*clinic)->id});
  if (!r) return std::move(r).err();
  if (r->data.empty()) return nlohmann::json::array();
  const auto& row = r->data[0];
  auto text = [](const store::value& v) {
    return catalog::decode_value(catalog::col_type::text, v);
  };
  const auto settings_name = rules::text_of(row[1]);
  // A settings name of white space alone counts as missing, and the name in clinics stands in for
  // it. A usable one is sent untrimmed.
  const bool named = settings_name && !trim_spaces(*settings_name).empty();
  return nlohmann::json::array(
      {{{"clinic_id", (*clinic)->id},
        {"clinic_name", named ? text(row[1]) : text(row[0])},
        {"tagline", text(row[2])},
        {"phone", text(row[3])},
        {"logo_url", text(row[4])},
        {"operating_hours", catalog::decode_value(catalog::col_type::json, row[5])},
        {"doctor_count", catalog::decode_value(catalog::col_type::integer, row[6])}}});
}

core::result<nlohmann::json> get_clinic_booking_color(rest::rpc_context& ctx,
                                                      const nlohmann::json& args,
                                                      const procedure_env& env) {
  auto colour = setting_answer(ctx, args, env, "primary_color");
  if (!colour) return colour;
  if (colour->is_string() && hex_colour(colour->get<std::string>())) return colour;
  return nlohmann::json(nullptr);
}

core::result<nlohmann::json> get_clinic_booking_logo(rest::rpc_context& ctx,
                                                     const nlohmann::json& args,
                                                     const procedure_env& env) {
  return setting_answer(ctx, args, env, "logo_url");
}

core::result<nlohmann::json> get_clinic_booking_alert_phone(rest::rpc_context& ctx,
                                                            const nlohmann::json& args,
                                                            const procedure_env& env) {
  auto phone = setting_answer(ctx, args, env, "booking_alert_phone");
  // An error and a null both pass on unchanged, so the text access below runs on a string only.
  if (!phone || !phone->is_string()) return phone;
  // trim_spaces returns a view into the temporary string, so the result is copied into trimmed
  // before that temporary ends with the statement.
  const std::string trimmed(trim_spaces(phone->get<std::string>()));
  if (trimmed.empty()) return nlohmann::json(nullptr);
  return nlohmann::json(trimmed);
}

core::result<nlohmann::json> get_active_offer_campaign(rest::rpc_context& ctx,
                                                       const nlohmann::json& args,
                                                       const procedure_env& env) {
  auto clinic = slug_clinic(ctx, args, env);
  if (!clinic) return std::move(clinic).err();
  if (!*clinic) return nlohmann::json::array();
  // Looked up by the root id, so a branch shows the same campaign that check_privilege_coupon is
  // asked about.
  auto campaign = find_active_campaign(ctx.conn, (*clinic)->root_id, utc_timestamp_text(env.now()));
  if (!campaign) return std::move(campaign).err();
  if (!*campaign) return nlohmann::json::array();
  return nlohmann::json::array({std::move((*campaign)->answer)});
}

core::result<nlohmann::json> get_public_busy_slots(rest::rpc_context& ctx,
                                                   const nlohmann::json& args,
                                                   const procedure_env& env) {
  auto admitted = env.reads->admit(
      {{rate_key("get_public_busy_slots", ctx.client_address), env.limits.busy_slots}}, env.now(),
      message::too_many);
  if (!admitted) return std::move(admitted).err();
  auto id_text = text_argument(args, "p_clinic_id");
  if (!id_text) return std::move(id_text).err();
  const std::string id = canonical_uuid(*id_text);
  // A malformed id or date is an error, whereas a well-formed id of an unknown clinic answers []
  // below.
  if (id.empty()) return core::bad_argument("p_clinic_id", "a uuid");
  auto date_text = text_argument(args, "p_date");
  if (!date_text) return std::move(date_text).err();
  auto day = parse_day(*date_text);
  if (!day) return core::bad_argument("p_date", "a date (YYYY-MM-DD)");

  auto clinic = clinic_by_id(ctx.conn, id);
  if (!clinic) return std::move(clinic).err();
  // A clinic without a slug answers just like an unknown one, so the caller cannot tell them
  // apart.
  if (!*clinic || !(*clinic)->has_slug) return nlohmann::json::array();
  // A time stored as 09:30:00 goes out as 09:30, and a null duration counts as 30, as in the
  // overlap check of create_public_booking. A row whose status is NULL drops out too, since NULL
  // <> 'cancelled' is not true in SQL. rowid settles the order of equal times.
  auto r = ctx.conn.query(
      "SELECT substr(\"time\", 1, 5), coalesce(\"duration_minutes\", 30) FROM \"appointments\" "
      "WHERE \"clinic_id\" = ? AND \"date\" = ? AND \"time\" IS NOT NULL "
      "AND \"status\" <> 'cancelled' ORDER BY \"time\", rowid",
      {id, format_day(*day)});
  if (!r) return std::move(r).err();
  nlohmann::json out = nlohmann::json::array();
  // Appointments at the same time are not merged: two at 10:00 give two entries.
  for (const auto& row : r->data) {
    out.push_back(
        {{"appt_time", catalog::decode_value(catalog::col_type::text, row[0])},
         {"duration_minutes", catalog::decode_value(catalog::col_type::integer, row[1])}});
  }
  return out;
}

}  // namespace veltrano::booking
