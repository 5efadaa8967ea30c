/*
 * Accepts a drawn signature only if its whole payload decodes as base64 and the decoded bytes are
 * recognised as PNG, whatever the prefix claims.
 */
#include "consent/signature_check.h"

#include <sodium.h>

#include <string>

#include "storage/file_signature.h"

namespace veltrano::consent {

bool is_png_signature(std::string_view data_url) {
  constexpr std::string_view prefix = "data:image/png;base64,";
  if (data_url.size() > max_signature_bytes || !data_url.starts_with(prefix)) return false;
  const std::string_view data = data_url.substr(prefix.size());
  if (data.empty()) return false;
  // The division rounds down, so the extra 3 covers a partial last group: 10 characters give 9
  // bytes of room.
  std::string bytes(data.size() / 4 * 3 + 3, '\0');
  std::size_t length = 0;
  const char* end = nullptr;
  // Given an end pointer, sodium stops at a foreign character without failing, so the end must be
  // compared too.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), data.data(),
                        data.size(), nullptr, &length, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != data.data() + data.size())
    return false;
  bytes.resize(length);
  return storage::sniff_file_kind(bytes) == storage::file_kind::png;
}

}  // namespace veltrano::consent
