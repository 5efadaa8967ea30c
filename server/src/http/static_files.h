#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "http/message.h"

namespace veltrano::http {

// Where a request for the web client's files leads. `status` is 200 with `file` set, or an
// error status (400 for a path that could leave the web folder, 404 for a missing asset).
struct static_target {
  int status = 200;
  std::filesystem::path file;
  std::string content_type;
  std::string cache_control;
};

// Resolves the raw (still percent-encoded) request path against `web_root`. Paths that
// decode to "..", a backslash, a NUL or carry a malformed escape are refused; a path that
// names no file answers index.html (the client routes itself), except under /assets/,
// where a miss is a 404 so a missing script never comes back as HTML.
static_target resolve_static(const std::filesystem::path& web_root, std::string_view raw_path);

std::string content_type_for(const std::filesystem::path& file);

// The handler that serves the web client: GET and HEAD only.
response serve_static(const std::filesystem::path& web_root, const request& req);

}  // namespace veltrano::http
