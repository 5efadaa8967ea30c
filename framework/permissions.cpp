/*
 * Judges a command call against the resolved grant table. A denial is looked up first, so it wins
 * over any grant; then the command needs a grant whose origin and labels fit the calling page.
 * Success returns the fitting grants themselves.
 */
#include "framework/permissions.h"

namespace veltrano::framework {

namespace {

bool any_matches(const std::vector<LabelPattern>& patterns, std::string_view label) {
  for (const auto& pattern : patterns) {
    if (pattern.matches(label)) return true;
  }
  return false;
}

}  // namespace

bool AllowedOrigin::admits(const PageOrigin& origin) const {
  if (local()) return origin.local;
  // A grant for remote pages does not extend to the application's own pages.
  return !origin.local && remote_address->matches(origin.address);
}

Expected<std::vector<const CommandGrant*>> CommandAuthority::judge_request(
    std::string_view key, std::string_view window_label, std::string_view webview_label,
    const PageOrigin& origin) const {
  const std::string command(key);
  // A denial holds for every window and origin, as the patterns in its grants are not consulted;
  // an empty list denies nothing.
  if (const auto denied = table_.denied.find(command);
      denied != table_.denied.end() && !denied->second.empty()) {
    return Error{"command " + command + " is denied"};
  }
  const auto granted = table_.granted.find(command);
  if (granted == table_.granted.end()) {
    return Error{"command " + command + " not allowed: no permission grants it"};
  }
  std::vector<const CommandGrant*> kept;
  for (const auto& grant : granted->second) {
    if (!grant.allowed_origin.admits(origin)) continue;
    if (any_matches(grant.window_patterns, window_label) ||
        any_matches(grant.webview_patterns, webview_label)) {
      // The pointers lead into table_, so they must not outlive this object.
      kept.push_back(&grant);
    }
  }
  if (kept.empty()) {
    return Error{"command " + command + " not allowed on window \"" + std::string(window_label) +
                 "\", web view \"" + std::string(webview_label) + "\" for " +
                 (origin.local ? std::string("the application's own pages")
                               : "the remote page " + origin.address)};
  }
  return kept;
}

}  // namespace veltrano::framework
