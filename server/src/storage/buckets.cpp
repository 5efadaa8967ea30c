/*
 * Holds the fixed table of buckets and decides whether a file may enter one, and under which media
 * type it is kept. check_upload normalises the declared type with media_type, then weighs it
 * against the bucket's list and against the format that sniff_file_kind reads from the bytes. The
 * table is built on first use and never changed afterwards, so the pointers find_bucket gives out
 * stay valid while the program runs.
 */
#include "storage/buckets.h"

#include <algorithm>
#include <cctype>

namespace veltrano::storage {

namespace {

constexpr std::size_t mib = 1024 * 1024;

std::vector<accepted_type> image_types() {
  return {{"image/png", file_kind::png},
          {"image/jpeg", file_kind::jpeg},
          {"image/webp", file_kind::webp},
          {"image/gif", file_kind::gif}};
}

std::vector<accepted_type> with(std::vector<accepted_type> types, std::vector<accepted_type> more) {
  types.insert(types.end(), more.begin(), more.end());
  return types;
}

}  // namespace

// The comparison is case-sensitive, so it expects a type already lower-cased, as media_type and
// check_upload answer it.
bool bucket::inline_type(std::string_view content_type) const {
  return content_type.starts_with("image/") || content_type == "application/pdf";
}

const std::vector<bucket>& buckets() {
  // After the size limit come client_writes, any_file and public_reads, by position. A row that
  // stops early keeps the defaults, false for any_file and true for public_reads.
  static const std::vector<bucket> all = {
      {"clinic-assets", image_types(), 6 * mib, true},
      // Favicons may also be icon files.
      {"clinic-branding",
       with(image_types(),
            {{"image/x-icon", file_kind::ico}, {"image/vnd.microsoft.icon", file_kind::ico}}),
       6 * mib, true},
      {"avatars", image_types(), 6 * mib, true},
      {"xrays", with(image_types(), {{"application/pdf", file_kind::pdf}}), 10 * mib, true, true},
      {"documents",
       with(image_types(),
            {{"application/pdf", file_kind::pdf},
             {"application/msword", file_kind::ole},
             {"application/vnd.openxmlformats-officedocument.wordprocessingml.document",
              file_kind::zip}}),
       48 * mib, true, true},
      // Report files hold patients' names and phones.
      {"reports", {{"text/csv", file_kind::unknown}}, 20 * mib, false, false, false},
  };
  return all;
}

const bucket* find_bucket(std::string_view name) {
  for (const auto& b : buckets()) {
    if (b.name == name) return &b;
  }
  return nullptr;
}

std::string media_type(std::string_view content_type) {
  // Without a ';' find gives npos and substr keeps the whole text. " Image/PNG ; q=1" comes out as
  // "image/png".
  std::string_view t = content_type.substr(0, content_type.find(';'));
  while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
  std::string out(t);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

namespace {

// The accepted type whose signature the bytes carry, for a file declared as generic binary.
const accepted_type* type_from_contents(const bucket& b, std::string_view body) {
  const file_kind kind = sniff_file_kind(body);
  // Without this return, unrecognised bytes would match an entry whose own kind is unknown, and
  // would be taken for text/csv in "reports".
  if (kind == file_kind::unknown) return nullptr;
  // The first entry of a kind wins: icon bytes in "clinic-branding" become image/x-icon, not
  // image/vnd.microsoft.icon.
  auto it = std::find_if(b.types.begin(), b.types.end(),
                         [&](const accepted_type& t) { return t.kind == kind; });
  return it == b.types.end() ? nullptr : &*it;
}

}  // namespace

core::result<std::string> check_upload(const bucket& b, std::string_view declared_type,
                                       std::string_view body) {
  if (body.size() > b.size_limit) {
    return core::payload_too_large("The file is larger than this bucket allows (" +
                                   std::to_string(b.size_limit) + " bytes).");
  }
  const std::string type = media_type(declared_type);
  // If neither return below is taken, the generic type goes on to the ordinary lookup, is not
  // found in the bucket's list and ends as a 415.
  if (type == generic_binary) {
    if (const accepted_type* found = type_from_contents(b, body)) return found->content_type;
    if (b.any_file) return std::string(generic_binary);
  }
  auto it = std::find_if(b.types.begin(), b.types.end(),
                         [&](const accepted_type& t) { return t.content_type == type; });
  auto refused = [&](std::string message) { return core::error{415, "415", std::move(message)}; };
  if (it == b.types.end()) {
    return refused("The file type " + (type.empty() ? std::string("(none)") : type) +
                   " is not accepted in this bucket.");
  }
  // An entry of unknown kind has no signature to compare, so its declared type is enough. For the
  // others, a PNG declared as image/jpeg is refused even where both types are accepted.
  if (it->kind != file_kind::unknown && sniff_file_kind(body) != it->kind) {
    return refused("The file's contents are not a " + type + " file.");
  }
  return type;
}

}  // namespace veltrano::storage
