/*
 * Tells a file's format by comparing its first bytes with a fixed list of signatures, and answers
 * unknown when none fits.
 */
#include "storage/file_signature.h"

namespace veltrano::storage {

namespace {

bool starts_with(std::string_view bytes, std::string_view magic) {
  // substr shortens to what is there, so a body shorter than the signature compares unequal
  // instead of reading past its end.
  return bytes.substr(0, magic.size()) == magic;
}

}  // namespace

file_kind sniff_file_kind(std::string_view b) {
  using namespace std::string_view_literals;
  // The sv suffix keeps a literal's full length; the icon signature below begins with a zero byte
  // and would otherwise be cut to nothing.
  if (starts_with(b, "\x89PNG\r\n\x1a\n"sv)) return file_kind::png;
  if (starts_with(b, "\xff\xd8\xff"sv)) return file_kind::jpeg;
  if (starts_with(b, "GIF87a"sv) || starts_with(b, "GIF89a"sv)) return file_kind::gif;
  // Bytes 4 to 7 hold the RIFF size and vary, so the format name is compared separately at offset
  // 8.
  if (b.size() >= 12 && starts_with(b, "RIFF"sv) && b.substr(8, 4) == "WEBP"sv)
    return file_kind::webp;
  // An icon directory: reserved 0, type 1, at least one image.
  if (b.size() >= 6 && starts_with(b, "\x00\x00\x01\x00"sv) && (b[4] != 0 || b[5] != 0))
    return file_kind::ico;
  if (starts_with(b, "%PDF-"sv)) return file_kind::pdf;
  if (starts_with(b, "\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1"sv)) return file_kind::ole;
  if (starts_with(b, "PK\x03\x04"sv)) return file_kind::zip;
  return file_kind::unknown;
}

}  // namespace veltrano::storage
