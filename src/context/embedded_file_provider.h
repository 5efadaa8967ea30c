#pragma once

#include "framework/file_provider.h"

namespace veltrano::context {

// Serves the embedded web files: a perfect-hash lookup by exact path, then Brotli decompression
// of the stored body into a new buffer on every call.
class EmbeddedFileProvider : public framework::FileProvider {
 public:
  explicit EmbeddedFileProvider(framework::EmbeddedFileTable table) : table_(table) {}

  void prepare_files() override {}
  std::optional<std::vector<std::uint8_t>> find_file(std::string_view key) const override;
  std::vector<std::pair<std::string_view, std::span<const unsigned char>>> list_files()
      const override;
  std::vector<framework::ContentSecurityHash> hashes_for_page(std::string_view key) const override;

 private:
  framework::EmbeddedFileTable table_;
};

}  // namespace veltrano::context
