/*
 * Sends one templated WhatsApp message for a clinic and logs the outcome. The work runs in three
 * stages: a first write transaction decides whether the caller may send, whether the event is
 * switched off and which sender number applies; the provider is then called with no transaction
 * open; a second write transaction logs the result. The plan struct carries the decisions from the
 * first stage to the later ones. Signed-in callers are admitted by clinic membership and rights,
 * anonymous ones by a claim on a booking, which is given back if the send fails.
 */
#include "functions/whatsapp_message_function.h"

#include <optional>

#include "functions/message_events.h"
#include "functions/phone_number.h"
#include "functions/public_booking_sends.h"
#include "limits/rate_limiter.h"
#include "rules/module_rights.h"
#include "rules/row_fields.h"
#include "rules/scope.h"
#include "rules/stored_value.h"

namespace veltrano::functions {
namespace {

constexpr std::size_t max_variables = 40;
constexpr std::size_t max_variable_length = 1000;

// The template variables as text; numbers and booleans are written out, anything else fails.
std::optional<nlohmann::json> text_variables(const nlohmann::json& given) {
  nlohmann::json out = nlohmann::json::object();
  // Missing variables arrive here as null and count as an empty set, not as an error.
  if (given.is_null()) return out;
  if (!given.is_object() || given.size() > max_variables) return std::nullopt;
  for (const auto& [name, v] : given.items()) {
    if (name.empty() || name.size() > 100) return std::nullopt;
    std::string text;
    if (v.is_string()) {
      text = v.get<std::string>();
    } else if (v.is_number() || v.is_boolean()) {
      // Numbers and booleans take their JSON spelling, so 5 becomes "5" and true becomes "true". A
      // null value falls through both branches and stays an empty text, while arrays and objects
      // fail the whole set.
      text = v.dump();
    } else if (!v.is_null()) {
      return std::nullopt;
    }
    if (text.size() > max_variable_length) return std::nullopt;
    out[name] = text;
  }
  return out;
}

// What the checks inside the first transaction decided.
struct plan {
  bool skipped = false;
  // Set only when the clinic uses its own number and that number parses; otherwise it stays empty.
  std::optional<std::string> from;
  // Set only for anonymous callers. It is kept past the first transaction so that a failed send
  // can hand it back.
  std::optional<public_booking_sends::claim> claim;
  nlohmann::json variables;
};

// A signed-in caller may send for a clinic they are an active member of, or whose branch
// they are a member of (billing sends for the root clinic).
bool may_send_for(const rules::scope& s, const std::string& clinic_id) {
  // A member of branch B under root R may send for B and for R, but this membership does not open
  // a sibling branch of R.
  for (const auto& m : s.memberships)
    if (m.clinic_id == clinic_id || m.root_clinic == clinic_id) return true;
  return false;
}

core::error too_many() {
  return core::too_many_requests("Too many messages. Please try again later.");
}

}  // namespace

function_answer send_whatsapp_message(service& svc, const call& c) {
  auto clinic_id = rules::field_id(c.body, "clinicId");
  auto event_key = rules::field_text(c.body, "eventKey");
  auto phone = rules::field_text(c.body, "recipientPhone");
  if (!clinic_id || clinic_id->empty()) return fail(400, "clinicId is required.");
  if (!event_key || !is_message_event(*event_key)) return fail(400, "Unknown event.");
  auto recipient = phone ? whatsapp_number(*phone) : std::nullopt;
  if (!recipient) return fail(400, "Invalid phone number.");
  // An absent field is passed as null, so "variables" is optional.
  auto variables = text_variables(c.body.contains("variables") ? c.body["variables"] : nullptr);
  if (!variables) return fail(400, "Variables must be at most 40 texts of 1,000 characters.");

  bool anonymous = !c.who.has_value();
  if (anonymous && !is_public_booking_event(*event_key))
    return fail(401, "Sign in to send messages.");

  const auto& lim = svc.limits();
  std::int64_t now = svc.now();
  auto decided = svc.db().write([&](store::connection& conn) -> core::result<plan> {
    plan p;
    p.variables = *variables;
    // The recipient key includes clinic and event, so the same phone has a separate allowance for
    // each event. The number used is the one whatsapp_number returned, not the text the caller
    // typed.
    std::string to_key = "wa:to:" + *clinic_id + ":" + *event_key + ":" + *recipient;
    std::string clinic_key = "wa:clinic:" + *clinic_id;
    if (anonymous) {
      // The booking decides access, so it is checked before anything about the clinic shows.
      const std::vector<limits::rate_rule> limits = {
          {"wa:anon:" + c.client_address, lim.whatsapp_anonymous_per_client_hour, 3600},
          {clinic_key, lim.whatsapp_per_clinic_hour, 3600},
          {to_key, lim.whatsapp_per_recipient_event_hour, 3600}};
      // Room is only tested here and recorded after the claim succeeds, so a request that the
      // booking check turns down is not counted against the clinic or the recipient.
      auto room = limits::rate_limiter::has_room(conn, limits, now * 1000);
      if (!room) return std::move(room).err();
      if (!*room) return too_many();
      auto claim = public_booking_sends::take(conn, *clinic_id, *event_key, *recipient,
                                              c.client_address, *variables, now);
      if (!claim) return std::move(claim).err();
      // For anonymous callers the variables that are sent and logged are those returned with the
      // claim, not the request's own.
      p.variables = claim->variables;
      p.claim = std::move(*claim);
      if (auto r = limits::rate_limiter::record(conn, limits, now * 1000); !r)
        return std::move(r).err();
    } else {
      auto s = rules::resolve_scope(conn, svc.schema(), c.who);
      if (!s) return std::move(s).err();
      if (!may_send_for(*s, *clinic_id))
        return core::forbidden("You are not a member of this clinic.");
      if (auto st = rules::require_call_right(*s, *clinic_id, "send-whatsapp-message", true);
          !st.ok())
        return std::move(st).err();
    }

    auto pref = conn.query(
        "SELECT \"whatsapp_enabled\" FROM \"notification_preferences\" "
        "WHERE \"clinic_id\" = ? AND \"event_key\" = ?",
        {*clinic_id, *event_key});
    if (!pref) return std::move(pref).err();
    // A clinic without a preference row for the event counts as enabled; only a stored false value
    // skips the send.
    if (!pref->data.empty() && !rules::truthy(pref->data[0][0])) {
      p.skipped = true;
      return p;
    }
    // Signed-in callers use up room only after the preference check, so a skipped event costs them
    // none of their allowance.
    if (!anonymous) {
      auto room =
          limits::rate_limiter::take(conn,
                                     {{clinic_key, lim.whatsapp_per_clinic_hour, 3600},
                                      {to_key, lim.whatsapp_per_recipient_event_hour, 3600}},
                                     now * 1000);
      if (!room) return std::move(room).err();
      if (!*room) return too_many();
    }

    auto own = conn.query(
        "SELECT \"whatsapp_mode\", \"whatsapp_own_number\" FROM \"clinic_settings\" "
        "WHERE \"clinic_id\" = ?",
        {*clinic_id});
    if (!own) return std::move(own).err();
    if (!own->data.empty() && rules::text_or_empty(own->data[0][0]) == "own") {
      if (auto number = whatsapp_number(rules::text_or_empty(own->data[0][1]))) p.from = *number;
    }
    return p;
  });
  if (!decided) return fail(decided.err());
  if (decided->skipped) return ok_answer({{"skipped", true}});

  outbound::whatsapp_message message{*recipient, *event_key, decided->variables, decided->from};
  // The provider call sits between the two transactions so that network waiting does not hold the
  // database write open.
  auto sent = svc.whatsapp().send(message);

  std::string status = sent ? "sent" : "failed";
  store::value cost;
  store::value error_message;
  store::value provider_id;
  if (sent) {
    if (sent->cost) cost = *sent->cost;
    if (!sent->provider_message_id.empty()) provider_id = sent->provider_message_id;
  } else {
    error_message = sent.err().message;
  }
  auto logged = svc.db().write([&](store::connection& conn) -> core::result<std::string> {
    // Giving the claim back and logging the failure share one transaction, so a failed send cannot
    // leave one recorded without the other.
    if (!sent && decided->claim) {
      if (auto s = public_booking_sends::give_back(conn, *decided->claim); !s)
        return std::move(s).err();
    }
    auto r = conn.query(
        "INSERT INTO \"message_logs\" (\"clinic_id\", \"channel\", \"event_key\", \"recipient\", "
        "\"status\", \"cost\", \"error_message\", \"variables\", \"provider_message_id\") "
        "VALUES (?, 'whatsapp', ?, ?, ?, ?, ?, ?, ?) RETURNING \"id\"",
        {*clinic_id, *event_key, *recipient, status, cost, error_message, decided->variables.dump(),
         provider_id});
    if (!r) return std::move(r).err();
    return rules::text_or_empty(r->data.at(0).at(0));
  });
  if (!logged) return fail(logged.err());
  // The provider's failure is answered only after its log row is stored, so a 502 from here has a
  // matching "failed" entry.
  if (!sent) return fail(502, sent.err().message);
  return ok_answer({{"sent", true}, {"log_id", *logged}});
}

}  // namespace veltrano::functions
