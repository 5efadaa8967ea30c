#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "http/compression.h"

namespace veltrano::http {

// The web client's files compressed once per coding and kept in memory, so each answer sends
// the stored bytes instead of compressing again. An entry is rebuilt when its file's size or
// modification time changes (a new build in place).
class compressed_files {
 public:
  // The file's bytes in coding `c`; nullopt when the file cannot be read or compressed.
  std::optional<std::shared_ptr<const std::string>> get(const std::filesystem::path& file,
                                                        content_coding c);

 private:
  struct entry {
    std::mutex m;
    std::uintmax_t size = 0;
    std::filesystem::file_time_type mtime{};
    std::shared_ptr<const std::string> bytes;
  };

  std::mutex m_;
  std::map<std::pair<std::string, content_coding>, std::shared_ptr<entry>> entries_;
};

}  // namespace veltrano::http
