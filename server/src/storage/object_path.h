#pragma once

#include <cstddef>
#include <string_view>

#include "core/result.h"

namespace veltrano::storage {

// The longest object path accepted, in bytes.
inline constexpr std::size_t max_object_path_bytes = 1024;
// The longest name of one segment: what the file system takes as one file or folder name.
inline constexpr std::size_t max_segment_bytes = 255;

// Checks an object path inside a bucket: '/'-separated segments of ASCII letters, digits,
// '.', '_', '-' and ' ', each at most 255 bytes; no empty, "." or ".." segment (so no leading,
// trailing or doubled
// '/'); at most 1024 bytes. Anything else answers 400. Only a path that passed this check
// is ever joined onto a bucket's folder.
core::status check_object_path(std::string_view path);

// The same rules for a listing prefix, which may also be empty or end with one '/'.
core::status check_list_prefix(std::string_view prefix);

}  // namespace veltrano::storage
