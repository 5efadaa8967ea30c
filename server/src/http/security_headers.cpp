/*
 * Decides which protective headers an answer carries and what becomes of a request that came over
 * plain HTTP. The proxy's header is first reduced to a yes or no, and that result then drives both
 * the redirect or refusal and the transport header. The functions keep no state, so the caller
 * passes the result along.
 */
#include "http/security_headers.h"

#include <string>

namespace veltrano::http {

namespace {

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool same_letters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // ASCII letters only, whatever the locale.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

void add_security_headers(header_list& headers, bool over_https) {
  headers.set("Content-Security-Policy", std::string(kContentSecurityPolicy));
  headers.set("Referrer-Policy", "strict-origin-when-cross-origin");
  headers.set("Permissions-Policy", "geolocation=(self)");
  // A year: a browser that has once reached the site never tries its plain address again.
  if (over_https) headers.set("Strict-Transport-Security", "max-age=31536000");
}

bool arrived_over_https(bool from_trusted_proxy, std::string_view forwarded_proto) {
  if (!from_trusted_proxy) return false;
  // A proxy that adds to the client's value rather than replacing it puts its own last.
  const auto comma = forwarded_proto.rfind(',');
  // "https, http" leaves " http", trimmed before comparing, so the answer is no.
  if (comma != std::string_view::npos) forwarded_proto.remove_prefix(comma + 1);
  return same_letters(trimmed(forwarded_proto), "https");
}

std::optional<response> plain_http_answer(std::string_view https_origin, bool over_https,
                                          std::string_view method, std::string_view target) {
  // An empty origin turns the rule off.
  if (https_origin.empty() || over_https) return std::nullopt;
  if (method == "GET" || method == "HEAD") {
    response moved = response::no_content(301);
    // The target goes in as received, still encoded and with its query.
    moved.headers.set("Location", std::string(https_origin) + std::string(target));
    return moved;
  }
  return response::from_error(
      core::forbidden("This server is reached over HTTPS only: use " + std::string(https_origin)));
}

std::string https_origin_of(std::string_view site_url) {
  constexpr std::string_view scheme = "https://";
  // The scheme alone, with nothing after it, gives no origin.
  if (site_url.size() <= scheme.size() || !same_letters(site_url.substr(0, scheme.size()), scheme))
    return {};
  const auto end = site_url.find_first_of("/?#", scheme.size());
  return "https://" + std::string(site_url.substr(scheme.size(), end - scheme.size()));
}

}  // namespace veltrano::http
