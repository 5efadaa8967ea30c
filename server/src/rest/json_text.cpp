#include "rest/json_text.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

namespace veltrano::rest {

namespace {

// Sixteen bytes at once, in the machine's vector registers where it has them.
using bytes16 = unsigned char __attribute__((vector_size(16)));

// Whether any of the sixteen bytes at `p` is a quote, a backslash or a control character.
bool needs_escape16(const char* p) {
  bytes16 x;
  std::memcpy(&x, p, sizeof x);
  const auto hit = (x == '"') | (x == '\\') | (x < 0x20);
  std::uint64_t halves[2];
  std::memcpy(halves, &hit, sizeof halves);
  return (halves[0] | halves[1]) != 0;
}

bool needs_escape(unsigned char c) {
  return c == '"' || c == '\\' || c < 0x20;
}

// The length of the run at the start of `s` that needs no escape. Most text is one such run
// end to end: it is read sixteen bytes at a time, a short text padded with plain bytes and the
// end of a long one read as the last sixteen bytes.
std::size_t plain_run(std::string_view s) {
  std::size_t i = 0;
  if (s.size() < 16) {
    char padded[16];
    std::memset(padded, 'a', sizeof padded);
    std::memcpy(padded, s.data(), s.size());
    if (!needs_escape16(padded)) return s.size();
  } else {
    while (i + 16 <= s.size() && !needs_escape16(s.data() + i)) i += 16;
    if (i + 16 > s.size() && !needs_escape16(s.data() + s.size() - 16)) return s.size();
  }
  while (i < s.size() && !needs_escape(static_cast<unsigned char>(s[i]))) ++i;
  return i;
}

// Writes `s` as a JSON string to `out` (put(char) and put(string_view)), its escapes as
// SQLite writes them.
template <class Out>
void write_json_string(Out& out, std::string_view s) {
  static constexpr char hex[] = "0123456789abcdef";
  // The control characters with a one-letter escape.
  static constexpr char short_escapes[0x20] = {0, 0, 0, 0, 0, 0, 0, 0, 'b', 't', 'n', 0, 'f', 'r'};
  out.put('"');
  for (;;) {
    const std::size_t plain = plain_run(s);
    out.put(s.substr(0, plain));
    if (plain == s.size()) break;
    const auto c = static_cast<unsigned char>(s[plain]);
    s.remove_prefix(plain + 1);
    if (c == '"' || c == '\\') {
      const char escaped[] = {'\\', static_cast<char>(c)};
      out.put(std::string_view(escaped, sizeof escaped));
    } else if (short_escapes[c] != 0) {
      const char escaped[] = {'\\', short_escapes[c]};
      out.put(std::string_view(escaped, sizeof escaped));
    } else {
      const char escaped[] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 0x0f]};
      out.put(std::string_view(escaped, sizeof escaped));
    }
  }
  out.put('"');
}

struct string_out {
  std::string& s;
  void put(char c) { s.push_back(c); }
  void put(std::string_view v) { s.append(v); }
};

}  // namespace

void append_json_string(std::string& out, std::string_view s) {
  string_out o{out};
  write_json_string(o, s);
}

void json_sink::put_string(std::string_view s) {
  if (plain_run(s) != s.size()) return write_json_string(*this, s);
  char* p = room(s.size() + 2);
  p[0] = '"';
  std::memcpy(p + 1, s.data(), s.size());
  p[s.size() + 1] = '"';
  end_ += s.size() + 2;
}

void json_sink::put_integer(long long n) {
  char* p = room(24);
  end_ = static_cast<std::size_t>(std::to_chars(p, p + 24, n).ptr - data_.data());
}

void json_sink::release_above(std::size_t most) {
  if (data_.size() > most) std::string().swap(data_);
  end_ = 0;
}

void json_sink::grow(std::size_t n) {
  data_.resize(std::max({data_.size() * 2, end_ + n, std::size_t{4096}}));
}

}  // namespace veltrano::rest
