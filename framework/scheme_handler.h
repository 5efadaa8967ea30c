#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/configuration.h"
#include "framework/file_provider.h"

namespace veltrano::framework {

// The application scheme: its pages live under this scheme and host.
inline constexpr std::string_view app_scheme = "veltrano";
inline constexpr std::string_view app_scheme_prefix = "veltrano://localhost";
inline constexpr std::string_view app_scheme_origin = "veltrano://localhost";

struct SchemeAnswer {
  int status = 200;
  std::vector<std::uint8_t> body;
  std::string content_type;
  std::vector<std::pair<std::string, std::string>> headers;
};

// The table key a request address names, before any fallback: the address cut at "?" or "#",
// without the scheme prefix and one trailing "/", percent-decoded, "index.html" when empty.
std::string requested_path(std::string_view address);

// Answers one request of the application scheme from the embedded files. A path that names no
// file is tried with ".html", then with "/index.html", then the entry page is served.
SchemeAnswer answer_scheme_request(const FileProvider& files, const SecuritySettings& security,
                                   std::string_view address);

}  // namespace veltrano::framework
