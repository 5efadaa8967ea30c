/*
 * Checks the names that clients give for files and listings before they are used as paths. One
 * pass cuts the text at each '/' and tests every segment for length, reserved names and permitted
 * characters.
 */
#include "storage/object_path.h"

namespace veltrano::storage {

namespace {

bool allowed_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '_' || c == '-' || c == ' ';
}

core::error invalid_path() {
  return core::bad_request(
      "Invalid file path: use letters, digits, '.', '_', '-' and spaces in '/'-separated names.",
      "InvalidKey");
}

}  // namespace

core::status check_object_path(std::string_view path) {
  if (path.empty() || path.size() > max_object_path_bytes) return invalid_path();
  std::size_t start = 0;
  // The bound includes path.size() so that a trailing '/' is seen: for "a/" the second round
  // starts at 2 and finds an empty segment, which is refused.
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view segment = path.substr(start, end - start);
    if (segment.empty() || segment.size() > max_segment_bytes || segment == "." ||
        segment == "..") {
      return invalid_path();
    }
    for (char c : segment) {
      if (!allowed_char(c)) return invalid_path();
    }
    start = end + 1;
  }
  return core::ok_v;
}

core::status check_list_prefix(std::string_view prefix) {
  if (prefix.empty()) return core::ok_v;
  // Only one '/' is dropped: "a/" is checked as "a", while "/" and "a//" are still refused.
  if (prefix.back() == '/') prefix.remove_suffix(1);
  return check_object_path(prefix);
}

}  // namespace veltrano::storage
