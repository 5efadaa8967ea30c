#include "rest/request_share.h"

#include <chrono>
#include <string>
#include <unordered_map>
#include <utility>

#include "auth/known_addresses.h"
#include "core/bounded_json.h"
#include "rest/public_pages.h"
#include "rest/request_auth.h"
#include "rules/scope.h"

namespace veltrano::rest {
namespace {

// A user's clinic is looked up again after this, and at once after a membership or clinic
// was written here: a switch of clinic by another program moves the user's share within a
// minute, and a lookup costs a read only that often. A user of no clinic is looked up every
// time, so that a clinic's owner counts as the clinic from the first request after its
// membership is written.
constexpr std::chrono::seconds known_for{60};
constexpr std::size_t most_known = 4096;
// What a public page's look-up is taken to cost on the pool: well under a password hash.
constexpr std::chrono::microseconds page_look_up_cost{5'000};
// How many calls of one address may take a place in clinics' public pages, quick look-ups and
// writes counted apart, well above what a patient's visit makes; past them its calls wait by
// the address, where a crowd of addresses shares the part of the pool kept apart from the
// clinics'.
constexpr limits::rate quick_page_calls{120, 60};
constexpr limits::rate page_writes{20, 3600};
// The bodies looked into on the event loop, for the account or clinic they name; a larger one
// (a signature's picture) is by address.
constexpr std::size_t most_looked_into = 16 * 1024;

std::string_view procedure_of(const http::request& req) {
  constexpr std::string_view prefix = "/rest/v1/rpc/";
  if (req.method != "POST" || !req.path.starts_with(prefix)) return {};
  return std::string_view(req.path).substr(prefix.size());
}

std::int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Writes to these move a user's clinic.
std::uint64_t membership_writes(const store::database& db) {
  return db.changes_of("clinic_members") + db.changes_of("clinics");
}

bool is_password_sign_in(const http::request& req) {
  return req.method == "POST" && req.path == "/auth/v1/token" &&
         req.query_param("grant_type") == "password";
}

// The body as an object, when it is small enough to look into here.
nlohmann::json small_body(const http::request& req) {
  if (req.body.size() > most_looked_into) return nlohmann::json();
  auto body = core::parse_json_or_discarded(req.body);
  return body.is_object() ? body : nlohmann::json();
}

}  // namespace

http::share request_share::operator()(const http::request& req) const {
  std::string address = "address " + req.client_address;
  if (req.path.starts_with("/auth/")) {
    if (is_password_sign_in(req))
      if (auto member = known_sign_in(req)) return std::move(*member);
    return {address, std::move(address)};
  }
  auto claims = request_claims(req, tokens_);
  if (!claims.ok() || !*claims) {
    if (auto page = public_page(req)) return std::move(*page);
    return {address, std::move(address)};
  }
  std::string user = "user " + (*claims)->user_id;
  std::string group = group_of(user, **claims);
  const bool clinic = group != user;
  return {std::move(group), std::move(user), clinic};
}

std::string request_share::group_of(const std::string& user, const auth::claims& who) const {
  using clock = std::chrono::steady_clock;
  // Per thread: no lock on the way of every request.
  struct known_group {
    std::string group;
    clock::time_point until;
    std::uint64_t writes;  // membership_writes when it was looked up
  };
  thread_local std::unordered_map<std::string, known_group> known;
  const auto now = clock::now();
  const std::uint64_t writes = membership_writes(db_);
  if (auto it = known.find(user); it != known.end() && it->second.until > now &&
                                  it->second.writes == writes && it->second.group != user)
    return it->second.group;
  auto scope =
      db_.read([&](store::connection& conn) { return rules::resolve_scope(conn, schema_, who); });
  std::string group = scope.ok() && scope->root_clinic ? "clinic " + *scope->root_clinic : user;
  if (known.size() >= most_known) known.clear();
  known[user] = {group, now + known_for, writes};
  return group;
}

// A member signing in from where they have before counts against their clinic, never
// against the crowd of addresses, and is told from a stranger by two indexed reads, no hash.
std::optional<http::share> request_share::known_sign_in(const http::request& req) const {
  const auto body = small_body(req);
  const auto email = body.is_object() ? body.find("email") : body.end();
  if (!body.is_object() || email == body.end() || !email->is_string()) return std::nullopt;
  auto account = db_.read([&](store::connection& conn) {
    return auth::known_account(conn, email->get_ref<const std::string&>(), req.client_address);
  });
  if (!account.ok() || !*account) return std::nullopt;
  std::string user = "user " + **account;
  auth::claims who;
  who.user_id = **account;
  std::string group = group_of(user, who);
  if (group == user) return std::nullopt;
  return http::share{std::move(group), std::move(user), true};
}

// A patient's call on a clinic's booking or consent page counts against that clinic's pages,
// so that a flood at one clinic's pages keeps no other clinic's patients out; one naming no
// clinic is by address.
std::optional<http::share> request_share::public_page(const http::request& req) const {
  const auto procedure = procedure_of(req);
  if (!is_public_page_procedure(procedure)) return std::nullopt;
  const auto args = small_body(req);
  if (!args.is_object()) return std::nullopt;
  // The address's bound before any read: a flood from one address past it reads nothing here.
  const bool quick = is_quick_public_page_procedure(procedure);
  const std::string key = (quick ? "page look-ups " : "page writes ") + req.client_address;
  if (!page_calls_->take({{key, quick ? quick_page_calls : page_writes}}, now_ms()))
    return std::nullopt;
  auto page =
      db_.read([&](store::connection& conn) { return public_page_clinic(conn, procedure, args); });
  if (!page.ok() || !*page) return std::nullopt;
  // A page's writes wait apart from its look-ups: slow calls filling their places never keep
  // a patient from reading the page.
  http::share out{(quick ? "public pages " : "public page writes ") + (*page)->root_clinic,
                  "address " + req.client_address, true};
  if (quick) out.cost = page_look_up_cost;
  return out;
}

}  // namespace veltrano::rest
