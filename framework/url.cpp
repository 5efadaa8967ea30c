/*
 * Splits an absolute address into scheme, host, port, path and the rest, and joins the parts
 * again. parse_url checks from left to right and returns an error at the first part that does not
 * fit, so a Url it returns has a lowered scheme and host, a port within range if any, and a path
 * that starts with "/". text() builds on origin(), and because of the lowering and the added "/"
 * it can differ from the text that was parsed.
 */
#include "framework/url.h"

#include <cctype>

namespace veltrano::framework {

namespace {

bool is_scheme_char(char c) {
  // The cast matters: passing a negative char to the cctype functions is undefined behaviour.
  return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
}

bool is_host_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_';
}

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

std::string Url::origin() const {
  std::string out = scheme + "://" + host;
  if (port) out += ":" + std::to_string(*port);
  return out;
}

std::string Url::text() const {
  return origin() + path + query_and_fragment;
}

Expected<Url> parse_url(std::string_view text) {
  const auto separator = text.find("://");
  if (separator == std::string_view::npos || separator == 0) {
    return Error{"address has no scheme: \"" + std::string(text) + "\""};
  }
  const std::string_view scheme = text.substr(0, separator);
  if (!std::isalpha(static_cast<unsigned char>(scheme.front()))) {
    return Error{"scheme must begin with a letter: \"" + std::string(text) + "\""};
  }
  for (char c : scheme) {
    if (!is_scheme_char(c)) return Error{"invalid scheme: \"" + std::string(text) + "\""};
  }

  const std::string_view rest = text.substr(separator + 3);
  // The authority ends at the first of these characters, so a colon later in the path or query is
  // not taken for a port.
  const auto authority_end = rest.find_first_of("/?#");
  const std::string_view authority = rest.substr(0, authority_end);
  std::string_view host = authority;
  Url url;
  url.scheme = lower(scheme);

  const auto colon = authority.rfind(':');
  if (colon != std::string_view::npos) {
    host = authority.substr(0, colon);
    const std::string_view digits = authority.substr(colon + 1);
    // Five digits keep the value at 99999 or less, so the sum below cannot overflow and the range
    // check can be trusted. A colon with nothing after it is refused here too.
    if (digits.empty() || digits.size() > 5) {
      return Error{"invalid port: \"" + std::string(text) + "\""};
    }
    unsigned value = 0;
    for (char c : digits) {
      if (!std::isdigit(static_cast<unsigned char>(c))) {
        return Error{"invalid port: \"" + std::string(text) + "\""};
      }
      value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value > 65535) return Error{"port out of range: \"" + std::string(text) + "\""};
    url.port = static_cast<std::uint16_t>(value);
  }
  if (host.empty()) return Error{"address has no host: \"" + std::string(text) + "\""};
  // Brackets and "@" are not host characters, so IPv6 literals and user names are refused.
  for (char c : host) {
    if (!is_host_char(c)) return Error{"invalid host: \"" + std::string(text) + "\""};
  }
  url.host = lower(host);

  if (authority_end == std::string_view::npos) {
    url.path = "/";
    return url;
  }
  std::string_view tail = rest.substr(authority_end);
  const auto path_end = tail.find_first_of("?#");
  url.path = std::string(tail.substr(0, path_end));
  if (url.path.empty()) url.path = "/";
  if (path_end != std::string_view::npos)
    url.query_and_fragment = std::string(tail.substr(path_end));
  for (char c : url.path) {
    // Refuses spaces and control characters. Without the cast, bytes from 0x80 up could be
    // negative and be refused as well.
    if (static_cast<unsigned char>(c) <= 0x20) {
      return Error{"invalid character in path: \"" + std::string(text) + "\""};
    }
  }
  return url;
}

}  // namespace veltrano::framework
