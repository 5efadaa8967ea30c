#pragma once

#include <cstdint>
#include <string_view>

namespace veltrano::http {

// What a Range header asks of a body of known size. Only one range of bytes is served; a
// header with several ranges, another unit or a malformed value is ignored (the whole body).
struct byte_range {
  enum kind_t { whole, part, unsatisfiable } kind = whole;
  std::uint64_t first = 0;
  std::uint64_t last = 0;  // inclusive
};

byte_range parse_byte_range(std::string_view header, std::uint64_t size);

}  // namespace veltrano::http
