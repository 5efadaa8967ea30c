/*
 * Lets the holder of a consent link's token view the form and sign it once. Both procedures count
 * the call against the client's address, check the token's shape and expire overdue links before
 * they look for the row, all with a single clock reading. Signing copies the template's name and
 * text into the link, and reading prefers those copies once the link is signed, so later template
 * edits don't change what was signed. A token that matches nothing gives an empty array or false,
 * not an error.
 */
#include "consent/procedures.h"

#include <cctype>
#include <optional>
#include <string>

#include "booking/plain_text.h"
#include "booking/procedure_env.h"
#include "booking/public_messages.h"
#include "consent/link_expiry.h"
#include "consent/signature_check.h"
#include "limits/rate_limiter.h"
#include "rest/procedure_changes.h"
#include "rules/stored_value.h"

namespace veltrano::consent {
namespace {

using nlohmann::json;

inline constexpr std::string_view name_message = "Please type your full name.";
inline constexpr std::string_view signature_message = "Please draw your signature.";

// Copied into both registered handlers, so neither depends on the caller's limits or clock staying
// alive.
struct env {
  consent_limits limits;
  booking::clock now;
};

// Rejects malformed tokens before any link is queried or expired. The cast is needed because
// isxdigit is undefined for negative char values. Upper-case digits pass here but then match no
// stored token.
bool is_token(std::string_view token) {
  if (token.size() != 32) return false;
  for (char c : token)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

// Only text comes through; NULL, and a cell holding any other type, becomes JSON null.
json cell(const store::value& v) {
  if (const auto* text = std::get_if<std::string>(&v)) return *text;
  return nullptr;
}

// The counter name is part of the key, so viewing a link does not use up the allowance for
// signing. Both procedures call this before reading their arguments, so malformed calls count too.
core::status admit(rest::rpc_context& ctx, std::string_view counter, limits::rate limit,
                   std::int64_t now) {
  return limits::rate_limiter::admit(ctx.conn,
                                     {{booking::rate_key(counter, ctx.client_address), limit}}, now,
                                     booking::message::too_many);
}

core::result<json> get_consent_link(rest::rpc_context& ctx, const json& args, const env& e) {
  const std::int64_t now = e.now();
  if (auto st = admit(ctx, "get_consent_link", e.limits.link_reads, now); !st.ok())
    return std::move(st).err();
  auto token = booking::text_argument(args, "p_token");
  if (!token) return std::move(token).err();
  // Stored tokens are lower-case hex; the match is exact.
  if (!is_token(*token)) return json::array();
  const std::string now_text = booking::utc_timestamp_text(now);
  // Must come before the select, or an overdue link would still be reported as pending.
  if (auto st = expire_pending_links(ctx.conn, now_text); !st.ok()) return std::move(st).err();

  auto rows = ctx.conn.query(
      "SELECT l.\"status\", l.\"signed_at\", l.\"signature_data_url\", l.\"patient_id\", "
      "p.\"name\", "
      "CASE WHEN l.\"status\" = 'signed' THEN l.\"signed_template_name\" ELSE t.\"name\" END, "
      "CASE WHEN l.\"status\" = 'signed' THEN l.\"signed_content\" ELSE t.\"content\" END, "
      "COALESCE(s.\"clinic_name\", c.\"name\"), COALESCE(s.\"letterhead_url\", s.\"logo_url\"), "
      "s.\"address\", s.\"accent_color\" "
      "FROM \"consent_links\" l "
      "JOIN \"clinics\" c ON c.\"id\" = l.\"clinic_id\" "
      "LEFT JOIN \"patients\" p ON p.\"id\" = l.\"patient_id\" "
      "LEFT JOIN \"consent_templates\" t ON t.\"id\" = l.\"template_id\" "
      "LEFT JOIN \"clinic_settings\" s ON s.\"clinic_id\" = l.\"clinic_id\" "
      "WHERE l.\"token\" = ? LIMIT 1",
      {*token});
  // The left joins keep the link's row when its patient, template or clinic settings are missing;
  // the fields taken from them are then null, though the clinic name falls back to the clinic's
  // own. Only a missing link or clinic leaves no row.
  if (!rows) return std::move(rows).err();
  if (rows->data.empty()) return json::array();
  const auto& r = rows->data.front();
  // The reference shown is the first eight characters of the id in upper case: an id starting
  // "3fa9c1d2-" gives "3FA9C1D2".
  const json patient_id = cell(r[3]);
  return json::array({{
      {"patient_name", cell(r[4])},
      {"patient_ref", patient_id.is_string()
                          ? json(booking::upper_ascii(patient_id.get<std::string>().substr(0, 8)))
                          : json(nullptr)},
      {"status", cell(r[0])},
      {"signed_at", cell(r[1])},
      {"template_name", cell(r[5])},
      {"template_content", cell(r[6])},
      {"signature_data_url", cell(r[2])},
      {"clinic_name", cell(r[7])},
      {"clinic_logo_url", cell(r[8])},
      {"clinic_address", cell(r[9])},
      {"clinic_accent_color", cell(r[10])},
  }});
}

core::result<json> sign_consent_link(rest::rpc_context& ctx, const json& args, const env& e) {
  const std::int64_t now = e.now();
  if (auto st = admit(ctx, "sign_consent_link", e.limits.signs, now); !st.ok())
    return std::move(st).err();
  auto token = booking::text_argument(args, "p_token");
  if (!token) return std::move(token).err();
  if (!is_token(*token)) return json(false);
  auto name_arg = booking::text_argument(args, "p_signature_name");
  if (!name_arg) return std::move(name_arg).err();
  auto signature = booking::text_argument(args, "p_signature_data_url");
  if (!signature) return std::move(signature).err();

  const std::string name(booking::trim_spaces(*name_arg));
  // Measured after trimming and in characters, not bytes: a name of spaces alone has length 0 and
  // is refused, while 120 two-byte letters, 240 bytes, still fit.
  const auto length = booking::utf8_length(name);
  if (length < 1 || length > 120) return core::bad_request(std::string(name_message), "P0001");
  if (!is_png_signature(*signature))
    return core::bad_request(std::string(signature_message), "P0001");

  // Bound twice in the update, as the signing time and as the instant the expiry must lie after,
  // so a stored signing time is always before the link's expiry.
  const std::string now_text = booking::utc_timestamp_text(now);
  if (auto st = expire_pending_links(ctx.conn, now_text); !st.ok()) return std::move(st).err();
  // One conditional update: of two signers at once, only the first finds the link pending.
  auto changed = ctx.conn.query(
      "UPDATE \"consent_links\" SET \"status\" = 'signed', \"signature_name\" = ?, "
      "\"signature_data_url\" = ?, \"signed_at\" = ?, "
      "\"signed_template_name\" = (SELECT t.\"name\" FROM \"consent_templates\" t "
      "WHERE t.\"id\" = \"consent_links\".\"template_id\"), "
      "\"signed_content\" = (SELECT t.\"content\" FROM \"consent_templates\" t "
      "WHERE t.\"id\" = \"consent_links\".\"template_id\") "
      "WHERE \"token\" = ? AND \"status\" = 'pending' AND \"expires_at\" > ? "
      "AND EXISTS (SELECT 1 FROM \"consent_templates\" t "
      "WHERE t.\"id\" = \"consent_links\".\"template_id\") RETURNING \"id\"",
      {name, *signature, now_text, *token, now_text});
  if (!changed) return std::move(changed).err();
  // No row back means the token is unknown, the link is no longer pending, or its template is
  // gone. The caller gets the same false for each.
  if (changed->data.empty()) return json(false);
  // The clinic's open paperwork lists hear of the signing on the change channel.
  const std::string id = rules::text_or_empty(changed->data.front().front());
  if (auto st = rest::publish_update(ctx, "consent_links", id); !st.ok())
    return std::move(st).err();
  return json(true);
}

}  // namespace

void register_procedures(rest::rpc_registry& registry, const consent_limits& limits,
                         booking::clock now) {
  const env e{limits, std::move(now)};
  // Registered with write access although it reads, since each call may expire links on its
  // connection.
  registry.add(
      "get_consent_link",
      [e](rest::rpc_context& ctx, const json& args) { return get_consent_link(ctx, args, e); },
      true, rest::rpc_access::write);
  registry.add(
      "sign_consent_link",
      [e](rest::rpc_context& ctx, const json& args) { return sign_consent_link(ctx, args, e); },
      true, rest::rpc_access::write);
}

}  // namespace veltrano::consent
