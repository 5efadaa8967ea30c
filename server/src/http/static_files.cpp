/*
 * Turns a GET or HEAD request into a file response from a web root. The raw path is decoded and
 * checked segment by segment, then resolved to a file, to the site's index page or to an error
 * status. Caching and type headers are set next, and after them one of three ways to send is
 * chosen: a byte range, a cached compressed body, or the path of the stored file. The range case
 * comes before compression, so partial answers use stored bytes only.
 */
#include "http/static_files.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <system_error>

#include "http/byte_range.h"
#include "http/compressed_files.h"
#include "http/compression.h"
#include "http/message.h"

namespace veltrano::http {
namespace {

// Lets a cache keep a copy but makes it revalidate before each reuse, so a changed file is
// noticed.
constexpr std::string_view kNoCache = "no-cache";
constexpr std::string_view kImmutable = "public, max-age=31536000, immutable";

bool file_exists(const std::filesystem::path& p) {
  // With the error_code overload, a failed lookup counts as "no such file" instead of throwing.
  // Directories are not regular files, so they answer false too.
  std::error_code ec;
  return std::filesystem::is_regular_file(p, ec);
}

// The bundler names its output "<name>-<hash>.<ext>" with an 8-character hash; only such
// files can be cached for good, since their name changes whenever their content does.
bool is_hashed_name(std::string_view rel) {
  auto slash = rel.rfind('/');
  std::string_view name = slash == std::string_view::npos ? rel : rel.substr(slash + 1);
  // The first dot ends the hash, so "index-a1b2c3d4.js.map" is measured like "index-a1b2c3d4.js":
  // dash at 5, dot at 14, 14 - 5 - 1 = 8 characters.
  auto dot = name.find('.');
  auto dash = name.rfind('-', dot);
  if (dot == std::string_view::npos || dash == std::string_view::npos || dot - dash - 1 < 8)
    return false;
  return std::all_of(name.begin() + dash + 1, name.begin() + dot,
                     [](unsigned char c) { return std::isalnum(c) || c == '_' || c == '-'; });
}

std::string cache_for(std::string_view rel) {
  if (rel.rfind("assets/", 0) == 0 && is_hashed_name(rel)) return std::string(kImmutable);
  return std::string(kNoCache);
}

// A part of the file, always in its stored form: a range counts bytes of what is sent, and
// the compressed form of a file has no fixed size to count in.
response serve_range(const std::filesystem::path& file, std::string_view header, response res) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(file, ec);
  if (ec) return response::from_error(core::not_found());
  const byte_range r = parse_byte_range(header, size);
  if (r.kind == byte_range::whole) {
    res.file_path = file.string();
    return res;
  }
  if (r.kind == byte_range::unsatisfiable) {
    auto refused = response::from_error(core::error{416, "416", "Range not satisfiable."});
    refused.headers.set("Content-Range", "bytes */" + std::to_string(size));
    return refused;
  }
  std::ifstream in(file, std::ios::binary);
  // Both ends are inclusive: first 0 and last 99 make 100 bytes. The whole part is held in memory.
  std::string part(r.last - r.first + 1, '\0');
  in.seekg(static_cast<std::streamoff>(r.first));
  // A file that cannot be opened, or has shrunk since its size was taken, ends here as 404 rather
  // than as a short 206.
  if (!in || !in.read(part.data(), static_cast<std::streamsize>(part.size()))) {
    return response::from_error(core::not_found());
  }
  res.status = 206;
  res.headers.set("Content-Range", "bytes " + std::to_string(r.first) + "-" +
                                       std::to_string(r.last) + "/" + std::to_string(size));
  res.body = std::move(part);
  return res;
}

}  // namespace

std::string content_type_for(const std::filesystem::path& file) {
  // The array size must equal the number of rows: a spare slot would hold an empty extension and
  // match files that have none.
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 23> types = {{
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json; charset=utf-8"},
      {".webmanifest", "application/manifest+json; charset=utf-8"},
      {".map", "application/json; charset=utf-8"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},
      {".webp", "image/webp"},
      {".ico", "image/x-icon"},
      {".woff", "font/woff"},
      {".woff2", "font/woff2"},
      {".ttf", "font/ttf"},
      {".txt", "text/plain; charset=utf-8"},
      {".xml", "application/xml"},
      {".pdf", "application/pdf"},
      {".wasm", "application/wasm"},
      {".mp3", "audio/mpeg"},
      {".webm", "video/webm"},
  }};
  // Only the last extension counts, lowercased: "PHOTO.JPG" is looked up as ".jpg", "app.js.map"
  // as ".map".
  std::string ext = file.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  for (const auto& [e, t] : types) {
    if (e == ext) return std::string(t);
  }
  return "application/octet-stream";
}

static_target resolve_static(const std::filesystem::path& web_root, std::string_view raw_path) {
  static_target bad{400, {}, "", ""};
  // Decoding comes before the checks, so an encoded "%2e%2e" is seen as ".." below.
  auto decoded = percent_decode(raw_path);
  if (!decoded || decoded->empty() || decoded->front() != '/') return bad;
  if (decoded->find('\\') != std::string::npos) return bad;

  // Walk the segments ourselves: nothing that names a parent or hidden path is joined.
  std::string rel;
  size_t pos = 1;
  while (pos <= decoded->size()) {
    size_t next = decoded->find('/', pos);
    if (next == std::string::npos) next = decoded->size();
    std::string_view seg(decoded->data() + pos, next - pos);
    if (seg == "..") return bad;
    // Empty and "." segments are dropped: "/a//./b/" becomes "a/b", and "/" leaves rel empty,
    // which leads to the index page.
    if (!seg.empty() && seg != ".") {
      if (!rel.empty()) rel.push_back('/');
      rel.append(seg);
    }
    pos = next + 1;
  }

  const bool is_asset = rel.rfind("assets/", 0) == 0 || rel == "assets";
  if (!rel.empty()) {
    std::filesystem::path file = web_root / rel;
    if (file_exists(file)) return {200, file, content_type_for(file), cache_for(rel)};
  }
  // A missing asset is a plain 404; the index page in its place would hand HTML to a script or
  // style request. Other unknown paths, such as "/patients/42", get the index page with status
  // 200.
  if (is_asset) return {404, {}, "", ""};
  std::filesystem::path index = web_root / "index.html";
  if (!file_exists(index)) return {404, {}, "", ""};
  return {200, index, content_type_for(index), std::string(kNoCache)};
}

response serve_static(const std::filesystem::path& web_root, const request& req) {
  if (req.method != "GET" && req.method != "HEAD") {
    auto res = response::from_error(core::error{405, "405", "Method not allowed."});
    res.headers.set("Allow", "GET, HEAD");
    return res;
  }
  static_target t = resolve_static(web_root, req.raw_path);
  if (t.status != 200) {
    return response::from_error(t.status == 400 ? core::bad_request("Invalid path.")
                                                : core::not_found());
  }
  response res;
  res.headers.set("Content-Type", t.content_type);
  res.headers.set("Cache-Control", t.cache_control);
  res.headers.set("X-Content-Type-Options", "nosniff");
  res.headers.set("Accept-Ranges", "bytes");
  const bool compressible = is_compressible_type(t.content_type);
  // Set even when the answer goes out uncompressed, since a shared cache must keep the variants
  // apart.
  if (compressible) add_vary_accept_encoding(res);

  if (auto range = req.headers.get("Range")) return serve_range(t.file, *range, std::move(res));

  auto accept = req.headers.get("Accept-Encoding");
  const content_coding c =
      compressible && accept ? choose_coding(*accept) : content_coding::identity;
  if (c != content_coding::identity) {
    // One cache for the whole process, built on first use and shared by all calling threads. When
    // it yields nothing, the stored file is sent without Content-Encoding.
    static compressed_files cache;
    if (auto bytes = cache.get(t.file, c)) {
      res.headers.set("Content-Encoding", std::string(coding_token(c)));
      res.body = **bytes;
      return res;
    }
  }
  res.file_path = t.file.string();
  return res;
}

}  // namespace veltrano::http
