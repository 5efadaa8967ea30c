#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/embedded_file_table.h"

namespace veltrano::framework {

// The framework's only way to the embedded web files.
class FileProvider {
 public:
  virtual ~FileProvider() = default;

  // Called once when the application is built, before any request.
  virtual void prepare_files() = 0;
  // The decompressed body of the file whose path equals the key byte for byte; nothing when no
  // file has that path or its body does not decompress.
  virtual std::optional<std::vector<std::uint8_t>> find_file(std::string_view key) const = 0;
  // Every file as (path, stored body), bodies still compressed and borrowed.
  virtual std::vector<std::pair<std::string_view, std::span<const unsigned char>>> list_files()
      const = 0;
  // The page's own hashes followed by those that apply to every page.
  virtual std::vector<ContentSecurityHash> hashes_for_page(std::string_view key) const = 0;
};

}  // namespace veltrano::framework
