/*
 * Finds the route for a path and applies the checks that come before its handler. Routes are
 * sorted as they are added, so a lookup is a linear scan whose first match is the longest prefix.
 * Placement, admission and handling each repeat that scan and keep nothing between calls. No lock
 * guards the members, so set-up has to be finished before requests are served.
 */
#include "http/router.h"

#include <algorithm>

namespace veltrano::http {

void router::add(std::string prefix, handler h, std::size_t body_limit, placement where,
                 admission admit) {
  routes_.push_back({std::move(prefix), std::move(h), body_limit, where, std::move(admit)});
  // Stable, so of two equal prefixes the one added first keeps winning.
  std::stable_sort(routes_.begin(), routes_.end(), [](const route& a, const route& b) {
    return a.prefix.size() > b.prefix.size();
  });
}

void router::set_fallback(handler h) {
  fallback_ = std::move(h);
}

void router::set_guard(guard g) {
  guard_ = std::move(g);
}

void router::set_share_rule(share_rule s) {
  share_ = std::move(s);
}

share router::share_of(const request& req) const {
  if (share_) return share_(req);
  return {req.client_address, req.client_address};
}

const router::route* router::find(const std::string& path) const {
  for (const auto& r : routes_) {
    // "/api" takes "/api" and "/api/x" but not "/apix"; equal prefixes mean the path is long
    // enough to index.
    if (path.compare(0, r.prefix.size(), r.prefix) == 0 &&
        (path.size() == r.prefix.size() || path[r.prefix.size()] == '/')) {
      return &r;
    }
  }
  return nullptr;
}

std::size_t router::body_limit_for(const std::string& path) const {
  const route* r = find(path);
  // Zero for an unclaimed path: the fallback takes no body.
  return r ? r->body_limit : 0;
}

runs_on router::where_runs(const request& req) const {
  const route* r = find(req.path);
  if (r == nullptr) return runs_on::loop;
  switch (r->where) {
    case placement::loop:
      return runs_on::loop;
    case placement::blocking:
      return runs_on::blocking_pool;
    case placement::reads_on_loop:
      return req.method == "GET" || req.method == "HEAD" ? runs_on::loop : runs_on::writers_pool;
  }
  return runs_on::loop;
}

std::optional<response> router::admit(const request& req) const {
  const route* r = find(req.path);
  if (r == nullptr) return std::nullopt;
  if (guard_) {
    // The guard comes first, so a request it refuses never reaches the route's own check.
    if (auto refused = guard_(req)) return refused;
  }
  if (r->admit) return r->admit(req);
  return std::nullopt;
}

response router::handle(const request& req) const {
  if (const route* r = find(req.path)) return r->h(req);
  if (fallback_) return fallback_(req);
  return response::from_error(core::not_found());
}

response router::dispatch(const request& req) const {
  if (auto refused = admit(req)) return std::move(*refused);
  return handle(req);
}

}  // namespace veltrano::http
