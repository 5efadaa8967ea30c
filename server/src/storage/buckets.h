#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "storage/file_signature.h"

namespace veltrano::storage {

// A content type a bucket accepts and the format its bytes must have. CSV has no signature
// (file_kind::unknown): only the server itself writes it.
struct accepted_type {
  std::string content_type;
  file_kind kind;
};

struct bucket {
  std::string name;
  std::vector<accepted_type> types;
  std::size_t size_limit;
  bool client_writes;  // false: written by the server only
  // A patient's own files: one whose type neither its name nor its bytes tell is kept as
  // generic binary (served as an attachment).
  bool any_file = false;
  bool public_reads = true;  // false: read only with a signed-in request, by the rights map
  // Served inline; everything else goes out as an attachment.
  bool inline_type(std::string_view content_type) const;
};

// The fixed set of buckets, each a folder under <data>/storage/.
const std::vector<bucket>& buckets();
const bucket* find_bucket(std::string_view name);

// The media type of a Content-Type header, lower-cased and without parameters.
std::string media_type(std::string_view content_type);

// The type a browser declares for a file it cannot name, e.g. one without an extension.
inline constexpr std::string_view generic_binary = "application/octet-stream";

// Checks an upload against the bucket and answers the media type to store it under: the
// declared type must be one it accepts and the bytes must carry that type's signature (415),
// and the size must be within its limit (413). A file declared as generic binary takes the
// accepted type its bytes show; failing that, a bucket for any file keeps it as generic binary.
core::result<std::string> check_upload(const bucket& b, std::string_view declared_type,
                                       std::string_view body);

}  // namespace veltrano::storage
