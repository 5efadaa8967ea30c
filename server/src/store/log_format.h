#pragma once

namespace veltrano::store {

// SQLite's write-ahead log file (fileformat2.html): a frame is a 24-byte header and a page.
inline constexpr int frame_header_bytes = 24;

}  // namespace veltrano::store
