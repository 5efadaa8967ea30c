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

// A user's clinic is looked up again after this: a switch of clinic moves the user's share
// within a minute, and a lookup costs a read only that often.
constexpr std::chrono::seconds known_for{60};
constexpr std::size_t most_known = 4096;
// What a public page's look-up is taken to cost on the pool: well under a password hash.
constexpr std::chrono::microseconds page_look_up_cost{5'000};
// The bodies looked into on the event loop, for the account or clinic they name; a larger one
// (a signature's picture) is by address.
constexpr std::size_t most_looked_into = 16 * 1024;

std::string_view procedure_of(const http::request& req) {
  constexpr std::string_view prefix = "/rest/v1/rpc/";
  if (req.method != "POST" || !req.path.starts_with(prefix)) return {};
  return std::string_view(req.path).substr(prefix.size());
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
  thread_local std::unordered_map<std::string, std::pair<std::string, clock::time_point>> known;
  const auto now = clock::now();
  if (auto it = known.find(user); it != known.end() && it->second.second > now)
    return it->second.first;
  auto scope =
      db_.read([&](store::connection& conn) { return rules::resolve_scope(conn, schema_, who); });
  std::string group = scope.ok() && scope->root_clinic ? "clinic " + *scope->root_clinic : user;
  if (known.size() >= most_known) known.clear();
  known[user] = {group, now + known_for};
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
  auto page =
      db_.read([&](store::connection& conn) { return public_page_clinic(conn, procedure, args); });
  if (!page.ok() || !*page) return std::nullopt;
  http::share out{"public pages " + (*page)->root_clinic, "address " + req.client_address, true};
  if ((*page)->quick) out.cost = page_look_up_cost;
  return out;
}

}  // namespace veltrano::rest
