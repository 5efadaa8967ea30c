/*
 * Decides whether a requested redirect address may be used in place of the site's own. Both
 * addresses are split into normalised parts by the same parser, and the parts are compared, never
 * the raw text. The answer is built from the original spelling of whichever address won, cut at
 * its fragment.
 */
#include "auth/redirect_target.h"

#include <optional>

namespace veltrano::auth {
namespace {

// Holds the normalised parts, so that two spellings of one origin compare equal with plain string
// equality.
struct address {
  std::string scheme;
  std::string host;
  std::string port;
  std::string path;  // without a trailing '/'
  std::string rest;  // path, query and no fragment, as given
};

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Gives nullopt for whatever it can't split unambiguously, which the caller treats as no match.
std::optional<address> parse(std::string_view url) {
  for (unsigned char c : url) {
    // Browsers read a backslash in an http address as '/', so they could see another host than the
    // one found here.
    if (c <= 0x20 || c == 0x7f || c == '\\') return std::nullopt;
  }
  if (auto hash = url.find('#'); hash != std::string_view::npos) url = url.substr(0, hash);
  auto sep = url.find("://");
  if (sep == std::string_view::npos) return std::nullopt;
  address a;
  a.scheme = lower(url.substr(0, sep));
  if (a.scheme != "http" && a.scheme != "https") return std::nullopt;
  std::string_view after = url.substr(sep + 3);
  auto end = after.find_first_of("/?");
  std::string_view authority = after.substr(0, end);
  a.rest = end == std::string_view::npos ? "" : std::string(after.substr(end));
  // User info in the authority is refused: "https://site@evil" must not pass for the site.
  if (authority.empty() || authority.find('@') != std::string_view::npos) return std::nullopt;
  std::string_view host = authority, port;
  // A bracketed IPv6 host contains colons itself, so the port is looked for only after the closing
  // bracket.
  if (authority.front() == '[') {
    auto close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    host = authority.substr(0, close + 1);
    std::string_view tail = authority.substr(close + 1);
    if (!tail.empty()) {
      if (tail.front() != ':') return std::nullopt;
      port = tail.substr(1);
    }
  } else if (auto colon = authority.find(':'); colon != std::string_view::npos) {
    host = authority.substr(0, colon);
    port = authority.substr(colon + 1);
  }
  if (host.empty()) return std::nullopt;
  for (char c : port) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  while (port.size() > 1 && port.front() == '0') port.remove_prefix(1);
  a.host = lower(host);
  a.port = port.empty() ? (a.scheme == "https" ? "443" : "80") : std::string(port);
  std::string_view path = std::string_view(a.rest).substr(0, a.rest.find('?'));
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  a.path = std::string(path);
  return a;
}

// The base must end where a path segment ends: with base "/app", "/app" and "/app/x" match but
// "/apple" doesn't. An empty base, from a site at the root, matches every path.
bool under(const std::string& path, const std::string& base) {
  if (base.empty()) return true;
  return path.compare(0, base.size(), base) == 0 &&
         (path.size() == base.size() || path[base.size()] == '/');
}

std::string without_fragment(std::string_view url) {
  return std::string(url.substr(0, url.find('#')));
}

}  // namespace

// If the site address itself doesn't parse, no request can match and the site address is returned
// as given.
std::string redirect_target(std::string_view site_url, std::string_view requested) {
  auto site = parse(site_url);
  auto want = parse(requested);
  if (site && want && want->scheme == site->scheme && want->host == site->host &&
      want->port == site->port && under(want->path, site->path)) {
    return without_fragment(requested);
  }
  return without_fragment(site_url);
}

}  // namespace veltrano::auth
