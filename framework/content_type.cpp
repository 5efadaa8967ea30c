/*
 * Chooses a media type in two stages: a known extension decides at once, whatever the body holds,
 * and otherwise the body is examined for HTML, zero bytes and valid UTF-8, in that order.
 */
#include "framework/content_type.h"

#include <array>
#include <cctype>
#include <utility>

#include "framework/text_encoding.h"

namespace veltrano::framework {

namespace {

// Keys must be lower case, because the extension is lowered before the comparison. Keep the count
// equal to the rows: a spare row would have an empty key and match a name that ends in a dot.
constexpr std::array<std::pair<std::string_view, std::string_view>, 22> by_extension{{
    {"css", "text/css"},
    {"gif", "image/gif"},
    {"htm", "text/html"},
    {"html", "text/html"},
    {"ico", "image/vnd.microsoft.icon"},
    {"jpeg", "image/jpeg"},
    {"jpg", "image/jpeg"},
    {"js", "text/javascript"},
    {"json", "application/json"},
    {"map", "application/json"},
    {"mjs", "text/javascript"},
    {"mp4", "video/mp4"},
    {"png", "image/png"},
    {"svg", "image/svg+xml"},
    {"ttf", "font/ttf"},
    {"txt", "text/plain"},
    {"wasm", "application/wasm"},
    {"webm", "video/webm"},
    {"webmanifest", "application/manifest+json"},
    {"webp", "image/webp"},
    {"woff", "font/woff"},
    {"woff2", "font/woff2"},
}};

// Only the text is lowered, so the prefix must already be in lower case.
bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

std::string sniff(std::span<const std::uint8_t> body) {
  std::string_view text(reinterpret_cast<const char*>(body.data()), body.size());
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
    text.remove_prefix(1);
  }
  if (starts_with_ignoring_case(text, "<!doctype html") ||
      starts_with_ignoring_case(text, "<html")) {
    return "text/html";
  }
  // A zero byte is valid UTF-8, so it needs its own test before the encoding check.
  for (std::uint8_t byte : body) {
    if (byte == 0) return "application/octet-stream";
  }
  return is_valid_utf8(body) ? "text/plain" : "application/octet-stream";
}

}  // namespace

std::string content_type_for(std::string_view path, std::span<const std::uint8_t> body) {
  const auto slash = path.rfind('/');
  // Cutting at the last slash keeps dots in folders out: "/v1.2/readme" has no extension.
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const auto dot = name.rfind('.');
  // A leading dot does not start an extension, so ".css" is judged by its body, while "app.min.JS"
  // gives "js".
  if (dot != std::string_view::npos && dot > 0) {
    std::string extension(name.substr(dot + 1));
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const auto& [known, type] : by_extension) {
      if (known == extension) return std::string(type);
    }
  }
  return sniff(body);
}

}  // namespace veltrano::framework
