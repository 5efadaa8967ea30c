#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace veltrano::outbound {

// UTC time as "YYYYMMDDTHHMMSS.uuuuuuZ": file names that sort by when they were written.
std::string file_stamp(std::chrono::system_clock::time_point t);

// Creates `path` (which must not exist) readable by the owner only, writes `text` and flushes
// it to disk. On failure the file is gone and the answer says what failed; callers then move
// the file into place under its final name, so readers never see half of one.
std::optional<std::string> write_new_private_file(const std::filesystem::path& path,
                                                  const std::string& text);

}  // namespace veltrano::outbound
