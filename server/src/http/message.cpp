/*
 * Header storage, request look-ups, answer builders and URL decoding. Header names match without
 * regard to case, and malformed escapes make decoding return nullopt instead of a partial result.
 */
#include "http/message.h"

#include <strings.h>

namespace veltrano::http {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool iequals(std::string_view a, std::string_view b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// Overwrites the first match in place, or appends when there is none; add appends even when the
// name is present.
void header_list::set(std::string name, std::string value) {
  for (auto& [n, v] : items_) {
    if (iequals(n, name)) {
      v = std::move(value);
      return;
    }
  }
  items_.emplace_back(std::move(name), std::move(value));
}

void header_list::add(std::string name, std::string value) {
  items_.emplace_back(std::move(name), std::move(value));
}

std::optional<std::string_view> header_list::get(std::string_view name) const {
  for (const auto& [n, v] : items_) {
    // The view points into the stored value, so it must not be used after that header is set
    // again.
    if (iequals(n, name)) return std::string_view(v);
  }
  return std::nullopt;
}

// Parses the query anew on each call. The first of several equal names wins, and one malformed
// pair makes every parameter read as absent.
std::optional<std::string> request::query_param(std::string_view name) const {
  auto pairs = parse_query(query);
  if (!pairs) return std::nullopt;
  for (auto& [n, v] : *pairs) {
    if (n == name) return v;
  }
  return std::nullopt;
}

std::optional<std::string> request::bearer_token() const {
  auto h = headers.get("authorization");
  // Seven characters cover the scheme and its space, in either case. The length is tested first,
  // and a header with nothing but spaces after it counts as having no token.
  if (!h || h->size() < 7 || !iequals(h->substr(0, 7), "bearer ")) return std::nullopt;
  std::string_view t = h->substr(7);
  while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
  if (t.empty()) return std::nullopt;
  return std::string(t);
}

response response::json(int status, const nlohmann::json& body) {
  response r;
  r.status = status;
  r.headers.set("Content-Type", "application/json; charset=utf-8");
  // Invalid UTF-8 in a string is replaced; with the default handler, dump would throw.
  r.body = body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return r;
}

response response::text(int status, std::string body, std::string content_type) {
  response r;
  r.status = status;
  r.headers.set("Content-Type", std::move(content_type));
  r.body = std::move(body);
  return r;
}

response response::no_content(int status) {
  response r;
  r.status = status;
  return r;
}

response response::from_error(const core::error& e) {
  response r = json(e.http_status, e.to_json());
  if (e.retry_after_s > 0) r.headers.set("Retry-After", std::to_string(e.retry_after_s));
  return r;
}

std::optional<std::string> percent_decode(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    char c = in[i];
    if (c == '%') {
      // Both digits must be there: "%4" at the end is refused, while "%41" gives 4 * 16 + 1 = 65,
      // an "A".
      if (i + 2 >= in.size()) return std::nullopt;
      int hi = hex_value(in[i + 1]), lo = hex_value(in[i + 2]);
      if (hi < 0 || lo < 0) return std::nullopt;
      c = static_cast<char>(hi * 16 + lo);
      i += 2;
    }
    // Refuses a zero byte whether it came raw or as %00.
    if (c == '\0') return std::nullopt;
    out.push_back(c);
  }
  return out;
}

std::optional<std::vector<std::pair<std::string, std::string>>> parse_query(std::string_view q) {
  // Form encoding: '+' is a space; a literal plus arrives as %2B.
  auto decode = [](std::string_view part) {
    // Pluses go first, so "a+b%2Bc" becomes "a b+c"; decoding first would turn the escaped plus
    // into a space too.
    std::string spaced(part);
    for (char& c : spaced) {
      if (c == '+') c = ' ';
    }
    return percent_decode(spaced);
  };
  std::vector<std::pair<std::string, std::string>> out;
  while (!q.empty()) {
    auto amp = q.find('&');
    std::string_view part = q.substr(0, amp);
    q = amp == std::string_view::npos ? std::string_view() : q.substr(amp + 1);
    if (part.empty()) continue;
    // Only the first "=" splits, so "a=b=c" is `a` with "b=c", and a bare "a" has an empty value.
    auto eq = part.find('=');
    auto name = decode(part.substr(0, eq));
    auto value = decode(eq == std::string_view::npos ? std::string_view() : part.substr(eq + 1));
    if (!name || !value) return std::nullopt;
    out.emplace_back(std::move(*name), std::move(*value));
  }
  return out;
}

}  // namespace veltrano::http
