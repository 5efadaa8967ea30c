#pragma once

#include <string_view>

namespace veltrano::storage {

// The file formats the buckets accept, told apart by their first bytes.
enum class file_kind { unknown, png, jpeg, gif, webp, ico, pdf, ole, zip };

// The format the bytes start with; unknown when none matches (SVG and other text included).
file_kind sniff_file_kind(std::string_view bytes);

}  // namespace veltrano::storage
