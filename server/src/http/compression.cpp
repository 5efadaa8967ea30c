#include "http/compression.h"

#include <brotli/encode.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "core/number_text.h"

namespace veltrano::http {
namespace {

// Below this an answer fits in a packet or two and compressing it costs more than it saves.
constexpr std::size_t kMinAnswerBytes = 1024;

// Brotli's quality for a JSON answer by its size. Measured on a large clinic's table reads
// (rows of repeated keys, ids, dates and amounts): quality 1 writes about 250 MB/s; 4 writes
// about 100 MB/s and 10 to 40% fewer bytes, most on long runs of one row shape (with the
// largest window); 5 about 50 MB/s, and up to three times fewer bytes on the few-column
// reads of a few megabytes. Each step up costs at most some tens of milliseconds per answer.
constexpr std::size_t kTightestUpTo = 4u << 20;
constexpr std::size_t kTighterUpTo = 32u << 20;
constexpr int kTightestQuality = 5;
constexpr int kTighterQuality = 4;

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The q-value of one list member ("gzip;q=0.5"); 1 when none is given, 0 when it is malformed.
double quality_of(std::string_view params) {
  while (!params.empty()) {
    auto semi = params.find(';');
    std::string_view p = trim(params.substr(0, semi));
    params = semi == std::string_view::npos ? std::string_view{} : params.substr(semi + 1);
    if (p.size() > 2 && (p[0] == 'q' || p[0] == 'Q') && p[1] == '=') {
      if (!core::number_text_length_ok(p.substr(2))) return 0;
      std::string value(p.substr(2));
      char* end = nullptr;
      double q = std::strtod(value.c_str(), &end);
      if (end != value.c_str() + value.size() || q < 0 || q > 1) return 0;
      return q;
    }
  }
  return 1;
}

std::optional<std::string> gzip(std::string_view data, int level) {
  z_stream zs{};
  // 15 window bits plus 16 asks zlib for the gzip wrapper rather than a bare zlib stream.
  if (deflateInit2(&zs, level, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    return std::nullopt;
  }
  std::string out(deflateBound(&zs, static_cast<uLong>(data.size())) + 32, '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  zs.avail_in = static_cast<uInt>(data.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  const int rc = deflate(&zs, Z_FINISH);
  const auto written = zs.total_out;
  deflateEnd(&zs);
  if (rc != Z_STREAM_END) return std::nullopt;
  out.resize(written);
  return out;
}

std::optional<std::string> brotli(std::string_view data, int quality,
                                  int window = BROTLI_DEFAULT_WINDOW) {
  std::size_t size = BrotliEncoderMaxCompressedSize(data.size());
  if (size == 0) size = data.size() + 1024;
  std::string out(size, '\0');
  if (!BrotliEncoderCompress(quality, window, BROTLI_MODE_TEXT, data.size(),
                             reinterpret_cast<const std::uint8_t*>(data.data()), &size,
                             reinterpret_cast<std::uint8_t*>(out.data()))) {
    return std::nullopt;
  }
  out.resize(size);
  return out;
}

}  // namespace

content_coding choose_coding(std::string_view accept_encoding) {
  std::optional<double> br, gz;
  double any = 0;
  while (!accept_encoding.empty()) {
    auto comma = accept_encoding.find(',');
    std::string_view item = accept_encoding.substr(0, comma);
    accept_encoding =
        comma == std::string_view::npos ? std::string_view{} : accept_encoding.substr(comma + 1);
    auto semi = item.find(';');
    std::string_view name = trim(item.substr(0, semi));
    double q = semi == std::string_view::npos ? 1 : quality_of(item.substr(semi + 1));
    if (iequals(name, "br")) br = q;
    if (iequals(name, "gzip") || iequals(name, "x-gzip")) gz = q;
    if (name == "*") any = q;
  }
  // "*" stands for every coding the list does not name.
  const double qbr = br.value_or(any), qgz = gz.value_or(any);
  if (qbr > 0 && qbr >= qgz) return content_coding::br;
  if (qgz > 0) return content_coding::gzip;
  return content_coding::identity;
}

std::string_view coding_token(content_coding c) {
  switch (c) {
    case content_coding::br:
      return "br";
    case content_coding::gzip:
      return "gzip";
    case content_coding::identity:
      break;
  }
  return "";
}

bool is_compressible_type(std::string_view content_type) {
  auto semi = content_type.find(';');
  std::string_view t = trim(content_type.substr(0, semi));
  if (t.rfind("text/", 0) == 0) return true;
  static constexpr std::string_view kTypes[] = {
      "application/json", "application/manifest+json", "application/javascript", "application/xml",
      "image/svg+xml",    "application/wasm",
  };
  return std::any_of(std::begin(kTypes), std::end(kTypes),
                     [&](std::string_view k) { return iequals(k, t); });
}

std::optional<std::string> compress(std::string_view data, content_coding c,
                                    compression_effort effort) {
  const bool fast = effort == compression_effort::fast;
  switch (c) {
    case content_coding::br:
      return brotli(data, fast ? 1 : BROTLI_MAX_QUALITY);
    case content_coding::gzip:
      return gzip(data, fast ? 1 : Z_BEST_COMPRESSION);
    case content_coding::identity:
      break;
  }
  return std::nullopt;
}

std::optional<std::string> compress_json_answer(std::string_view data, content_coding c) {
  if (c != content_coding::br) return compress(data, c, compression_effort::fast);
  if (data.size() <= kTightestUpTo) return brotli(data, kTightestQuality);
  if (data.size() <= kTighterUpTo) return brotli(data, kTighterQuality, BROTLI_MAX_WINDOW_BITS);
  return compress(data, c, compression_effort::fast);
}

void add_vary_accept_encoding(response& res) {
  auto vary = res.headers.get("Vary");
  if (!vary) {
    res.headers.set("Vary", "Accept-Encoding");
    return;
  }
  std::string lower(*vary);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char ch) { return std::tolower(ch); });
  if (lower.find("accept-encoding") == std::string::npos && lower != "*") {
    res.headers.set("Vary", std::string(*vary) + ", Accept-Encoding");
  }
}

void compress_answer(const request& req, response& res) {
  if (res.file_path || res.headers.get("Content-Encoding")) return;
  auto type = res.headers.get("Content-Type");
  if (!type || type->rfind("application/json", 0) != 0) return;
  add_vary_accept_encoding(res);
  if (res.body.size() < kMinAnswerBytes) return;
  auto accept = req.headers.get("Accept-Encoding");
  content_coding c = accept ? choose_coding(*accept) : content_coding::identity;
  if (c == content_coding::identity) return;
  auto packed = compress_json_answer(res.body, c);
  if (!packed) return;
  res.body = std::move(*packed);
  res.headers.set("Content-Encoding", std::string(coding_token(c)));
}

}  // namespace veltrano::http
