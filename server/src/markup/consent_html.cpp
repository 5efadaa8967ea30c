/*
 * Turns markup into its reduced form in one left-to-right scan, gathering decoded text in a buffer
 * that is escaped and written out when a p or h3 tag or the end of the input is reached. The two
 * readers look at the start of the view they are given and report how many characters they used,
 * and the main loop moves its index by that length. Because references are decoded before the text
 * is escaped, the result carries exactly one layer of escaping.
 */
#include "markup/consent_html.h"

#include <cstdint>
#include <optional>

namespace veltrano::markup {
namespace {

bool is_alpha(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_alnum(char c) {
  return is_alpha(c) || (c >= '0' && c <= '9');
}
char lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

void append_utf8(std::string& out, std::uint32_t cp) {
  // Zero, surrogates and values past the Unicode range have no valid encoding here, so they become
  // the replacement character U+FFFD.
  if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// The character a reference at `text` (starting with '&') stands for, and its length; none
// when it is not a reference we know, in which case the '&' is plain text.
std::optional<std::pair<std::string, std::size_t>> read_reference(std::string_view text) {
  const std::size_t end = text.find(';');
  // The semicolon must sit at index 2 to 10, which admits "&lt;" and "&#x10FFFF;" but leaves "&;"
  // as plain text.
  if (end == std::string_view::npos || end < 2 || end > 10) return std::nullopt;
  const std::string_view name = text.substr(1, end - 1);
  std::string out;
  if (name[0] == '#') {
    std::uint32_t cp = 0;
    const bool hex = name.size() > 1 && (name[1] == 'x' || name[1] == 'X');
    const std::string_view digits = name.substr(hex ? 2 : 1);
    if (digits.empty()) return std::nullopt;
    for (char c : digits) {
      int v = -1;
      if (c >= '0' && c <= '9')
        v = c - '0';
      else if (hex && lower(c) >= 'a' && lower(c) <= 'f')
        v = lower(c) - 'a' + 10;
      if (v < 0) return std::nullopt;
      cp = cp * (hex ? 16 : 10) + static_cast<std::uint32_t>(v);
      // Clamping after each digit keeps a long run of digits from overflowing 32 bits; the clamped
      // value later becomes U+FFFD.
      if (cp > 0x10FFFF) cp = 0x110000;
    }
    append_utf8(out, cp);
    return std::make_pair(out, end + 1);
  }
  static constexpr std::pair<std::string_view, std::string_view> named[] = {
      {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}, {"nbsp", "\xC2\xA0"}};
  for (const auto& [key, value] : named)
    if (name == key) return std::make_pair(std::string(value), end + 1);
  return std::nullopt;
}

// Quotes stay as they are, since this text is placed between tags and not inside an attribute.
void append_escaped(std::string& out, std::string_view text) {
  for (char c : text) {
    if (c == '&')
      out += "&amp;";
    else if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else
      out += c;
  }
}

struct tag {
  std::string name;  // lower case
  bool closing = false;
  std::size_t length = 0;  // through the closing '>'
};

// The tag starting at `text[0] == '<'`, or none when the '<' starts no tag (then it is text).
// Quoted attribute values may hold '>'. A tag left open at the end of the text is dropped whole.
std::optional<tag> read_tag(std::string_view text) {
  std::size_t i = 1;
  tag t;
  if (i < text.size() && text[i] == '/') {
    t.closing = true;
    ++i;
  }
  // A letter must follow directly, so the '<' in "a < b" or "x<3" remains text.
  if (i >= text.size() || !is_alpha(text[i])) return std::nullopt;
  while (i < text.size() && is_alnum(text[i])) t.name += lower(text[i++]);
  // Holds the quote character that opened the current attribute value, or 0 outside one; only the
  // same character ends it.
  char quote = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      t.length = i + 1;
      return t;
    }
  }
  t.length = text.size();
  return t;
}

// Elements whose content is code or data, not text a reader should see.
bool hides_content(std::string_view name) {
  return name == "script" || name == "style" || name == "template" || name == "noscript" ||
         name == "iframe" || name == "object";
}

}  // namespace

// Text outside a p or h3 is kept without a wrapper. For example, "<p>a<h3>b" becomes
// "<p>a</p><h3>b</h3>", and "&amp;lt;" is decoded once to "&lt;" and escaped back to "&amp;lt;".
std::string reduce_consent_html(std::string_view html) {
  std::string out;
  out.reserve(html.size());
  std::string open;  // "p", "h3" or empty
  std::string text;  // pending text, references read, not yet escaped
  auto flush = [&] {
    append_escaped(out, text);
    text.clear();
  };
  std::size_t i = 0;
  while (i < html.size()) {
    const char c = html[i];
    if (c == '&') {
      if (auto ref = read_reference(html.substr(i))) {
        text += ref->first;
        i += ref->second;
      } else {
        text += c;
        ++i;
      }
      continue;
    }
    if (c != '<') {
      text += c;
      ++i;
      continue;
    }
    if (html.substr(i, 4) == "<!--") {
      // The search starts after the opening four characters, and a comment that is not closed
      // swallows the rest of the input.
      const std::size_t end = html.find("-->", i + 4);
      i = end == std::string_view::npos ? html.size() : end + 3;
      continue;
    }
    if (i + 1 < html.size() && (html[i + 1] == '!' || html[i + 1] == '?')) {
      const std::size_t end = html.find('>', i);
      i = end == std::string_view::npos ? html.size() : end + 1;
      continue;
    }
    const auto t = read_tag(html.substr(i));
    if (!t) {
      text += c;
      ++i;
      continue;
    }
    i += t->length;
    if (!t->closing && hides_content(t->name)) {
      // The '>' is left out so that a closing tag with blanks before it, such as "</script >",
      // still matches.
      const std::string close = "</" + t->name;
      std::size_t end = i;
      for (; end < html.size(); ++end) {
        if (html.size() - end >= close.size()) {
          bool match = true;
          for (std::size_t k = 0; k < close.size() && match; ++k)
            match = lower(html[end + k]) == close[k];
          if (match) break;
        }
      }
      // When no closing tag was found, end equals the input size, so this search fails too and
      // everything that remains is dropped.
      const std::size_t gt = html.find('>', end);
      i = gt == std::string_view::npos ? html.size() : gt + 1;
      continue;
    }
    if (t->name != "p" && t->name != "h3") {
      // A line break or a block boundary still separates words once its element is gone.
      if (t->name == "br" || t->name == "li" || t->name == "div" || t->name == "tr")
        if (!text.empty() && text.back() != ' ') text += ' ';
      continue;
    }
    // Pending text has to be written before any tag is, or it would land on the wrong side of that
    // tag.
    flush();
    if (t->closing) {
      // A closing tag that does not match the open element is ignored, which keeps the output
      // balanced.
      if (open == t->name) {
        out += "</" + open + ">";
        open.clear();
      }
      continue;
    }
    // Opening a new element first closes the current one, so elements never nest.
    if (!open.empty()) out += "</" + open + ">";
    open = t->name;
    out += "<" + open + ">";
  }
  flush();
  // Closes an element the input left open.
  if (!open.empty()) out += "</" + open + ">";
  return out;
}

}  // namespace veltrano::markup
