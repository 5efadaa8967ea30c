#include "http/compressed_files.h"

#include <fstream>
#include <iterator>

namespace veltrano::http {

std::optional<std::shared_ptr<const std::string>> compressed_files::get(
    const std::filesystem::path& file, content_coding c) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(file, ec);
  if (ec) return std::nullopt;
  const auto mtime = std::filesystem::last_write_time(file, ec);
  if (ec) return std::nullopt;

  std::shared_ptr<entry> e;
  {
    std::lock_guard lock(m_);
    auto& slot = entries_[{file.string(), c}];
    if (!slot) slot = std::make_shared<entry>();
    e = slot;
  }
  // The entry's own lock: a second request for the same file waits for the first compression
  // instead of starting another, while other files are served meanwhile.
  std::lock_guard lock(e->m);
  if (e->bytes && e->size == size && e->mtime == mtime) return e->bytes;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto packed = compress(raw, c, compression_effort::best);
  if (!packed) return std::nullopt;
  e->bytes = std::make_shared<const std::string>(std::move(*packed));
  e->size = size;
  e->mtime = mtime;
  return e->bytes;
}

}  // namespace veltrano::http
