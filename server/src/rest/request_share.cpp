#include "rest/request_share.h"

#include <chrono>
#include <string>
#include <unordered_map>
#include <utility>

#include "rest/request_auth.h"
#include "rules/scope.h"

namespace veltrano::rest {
namespace {

// A user's clinic is looked up again after this: a switch of clinic moves the user's share
// within a minute, and a lookup costs a read only that often.
constexpr std::chrono::seconds known_for{60};
constexpr std::size_t most_known = 4096;

}  // namespace

http::share request_share::operator()(const http::request& req) const {
  std::string address = "address " + req.client_address;
  if (req.path.starts_with("/auth/")) return {address, std::move(address)};
  auto claims = request_claims(req, tokens_);
  if (!claims.ok() || !*claims) return {address, std::move(address)};
  std::string user = "user " + (*claims)->user_id;

  using clock = std::chrono::steady_clock;
  // Per thread: no lock on the way of every request.
  thread_local std::unordered_map<std::string, std::pair<std::string, clock::time_point>> known;
  const auto now = clock::now();
  if (auto it = known.find(user); it != known.end() && it->second.second > now)
    return {it->second.first, std::move(user), it->second.first != user};
  auto scope = db_.read(
      [&](store::connection& conn) { return rules::resolve_scope(conn, schema_, *claims); });
  std::string group = scope.ok() && scope->root_clinic ? "clinic " + *scope->root_clinic : user;
  if (known.size() >= most_known) known.clear();
  known[user] = {group, now + known_for};
  const bool clinic = group != user;
  return {std::move(group), std::move(user), clinic};
}

}  // namespace veltrano::rest
