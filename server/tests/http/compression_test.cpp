/*
 * Exercises content-coding choice, byte-range parsing, compression of in-memory JSON answers and
 * static file serving by calling the functions directly, with no server running. Compressed bodies
 * are checked by decoding them with zlib or Brotli and comparing the result with the input, so the
 * tests don't depend on exact compressed bytes. Table-driven cases cover the two header parsers.
 * The static file tests share a fixture that writes files into a temporary directory and remembers
 * their contents as the expected answers.
 */
#include "http/compression.h"

#include <brotli/decode.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>

#include "http/byte_range.h"
#include "http/static_files.h"
#include "temp_dir.h"

namespace veltrano::http {
namespace {

// Room for any answer these tests make, however well it compresses.
constexpr std::size_t kDecodedLimit = 1 << 26;

// Decodes in a single call, so the output buffer must hold the whole result; a body that decodes
// to more than kDecodedLimit (64 MiB) would not reach Z_STREAM_END and the expectation would fail.
std::string gunzip(const std::string& in) {
  // Value-initialised because zlib reads the allocator and input fields during init; null
  // allocators select its defaults.
  z_stream zs{};
  // 15 is the largest window and adding 16 accepts only a gzip wrapper, so a raw deflate or zlib
  // stream fails here.
  EXPECT_EQ(inflateInit2(&zs, 15 + 16), Z_OK);
  std::string out(kDecodedLimit, '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  zs.avail_in = static_cast<uInt>(in.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(inflate(&zs, Z_FINISH), Z_STREAM_END);
  out.resize(zs.total_out);
  inflateEnd(&zs);
  return out;
}

std::string unbrotli(const std::string& in) {
  std::string out(kDecodedLimit, '\0');
  // Used both ways: the buffer's capacity going in, the decoded length coming out, which then
  // trims the string.
  std::size_t size = out.size();
  EXPECT_EQ(BrotliDecoderDecompress(in.size(), reinterpret_cast<const std::uint8_t*>(in.data()),
                                    &size, reinterpret_cast<std::uint8_t*>(out.data())),
            BROTLI_DECODER_RESULT_SUCCESS);
  out.resize(size);
  return out;
}

// Picks the decoder from the response's own header. Without one the body is returned untouched,
// and any coding other than br is read as gzip. Only the in-memory body is read, so a response
// that points to a file through file_path isn't followed.
std::string decode(const response& res) {
  auto enc = res.headers.get("Content-Encoding");
  if (!enc) return res.body;
  return *enc == "br" ? unbrotli(res.body) : gunzip(res.body);
}

// Text that repeats enough to shrink, like a bundle or a JSON list.
std::string sample(std::string_view unit, int times) {
  std::string s;
  // The counter keeps the repeats from being identical: "ab" three times gives "ab0ab1ab2".
  for (int i = 0; i < times; ++i) s.append(unit).append(std::to_string(i));
  return s;
}

TEST(Compression, ChoosesCodingFromAcceptEncoding) {
  // With equal weights br wins over gzip, and a higher q overrides that: 0.4 against 0.8 gives
  // gzip. A q of 0 rules a coding out, also through the wildcard, and an unreadable q drops its
  // entry. Names and the q parameter match in either case.
  const std::pair<const char*, content_coding> cases[] = {
      {"", content_coding::identity},
      {"identity", content_coding::identity},
      {"gzip", content_coding::gzip},
      {"gzip, deflate, br", content_coding::br},
      {"gzip, deflate, br, zstd", content_coding::br},
      {"br;q=0, gzip", content_coding::gzip},
      {"br;q=0.4, gzip;q=0.8", content_coding::gzip},
      {"GZIP;Q=0.5", content_coding::gzip},
      {"*", content_coding::br},
      {"gzip;q=0, br;q=0", content_coding::identity},
      {"*;q=0", content_coding::identity},
      {"gzip;q=abc", content_coding::identity},
      {"deflate", content_coding::identity},
  };
  for (const auto& [header, want] : cases) {
    SCOPED_TRACE(header);
    EXPECT_EQ(choose_coding(header), want);
  }
}

TEST(Compression, ParsesOneByteRange) {
  struct row {
    const char* header;
    byte_range::kind_t kind;
    std::uint64_t first, last;
  };
  // Every row is parsed against a length of 100, so the last valid offset is 99. A suffix counts
  // back from the end: -10 gives 90 to 99, and -500 is cut to start at 0. A start at or past the
  // end is unsatisfiable, while reversed, multiple, non-byte or malformed ranges fall back to the
  // whole content.
  const row cases[] = {
      {"bytes=0-9", byte_range::part, 0, 9},
      {"bytes=5-", byte_range::part, 5, 99},
      {"bytes=-10", byte_range::part, 90, 99},
      {"bytes=-500", byte_range::part, 0, 99},
      {"bytes=90-500", byte_range::part, 90, 99},
      {"bytes=100-", byte_range::unsatisfiable, 0, 0},
      {"bytes=-0", byte_range::unsatisfiable, 0, 0},
      {"bytes=9-5", byte_range::whole, 0, 0},
      {"bytes=0-1,5-6", byte_range::whole, 0, 0},
      {"items=0-9", byte_range::whole, 0, 0},
      {"bytes=x-9", byte_range::whole, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.header);
    auto r = parse_byte_range(c.header, 100);
    EXPECT_EQ(r.kind, c.kind);
    // The offsets carry meaning only for a part; the zeros in the other rows are filler and are
    // not compared.
    if (c.kind == byte_range::part) {
      EXPECT_EQ(r.first, c.first);
      EXPECT_EQ(r.last, c.last);
    }
  }
}

TEST(Compression, JsonAnswersOverAKilobyteAreCompressed) {
  const std::string big = "[" + sample(R"({"id":"a1b2","name":"Ravi Kumar","n":)", 200) + "1]";
  for (const char* accept : {"gzip", "br", "gzip, deflate, br"}) {
    SCOPED_TRACE(accept);
    request req;
    req.headers.set("Accept-Encoding", accept);
    response res = response::text(200, big, "application/json; charset=utf-8");
    compress_answer(req, res);
    // Fatal, because decode would otherwise return the body as it is and the checks below would
    // say little about compression.
    ASSERT_TRUE(res.headers.get("Content-Encoding"));
    EXPECT_LT(res.body.size(), big.size() / 4);
    EXPECT_EQ(decode(res), big);
    EXPECT_EQ(*res.headers.get("Vary"), "Accept-Encoding");
  }

  // A request that names no coding gets the plain body, yet Vary is still set: a shared cache must
  // not hand this copy to clients that asked for another coding, or the reverse.
  request plain;
  response res = response::text(200, big, "application/json");
  compress_answer(plain, res);
  EXPECT_FALSE(res.headers.get("Content-Encoding"));
  EXPECT_EQ(res.body, big);
  EXPECT_EQ(*res.headers.get("Vary"), "Accept-Encoding");

  // Two reasons to leave a body alone although gzip is accepted: eleven bytes of JSON are too few,
  // and a large text/html answer has a type that compress_answer doesn't take.
  request gz;
  gz.headers.set("Accept-Encoding", "gzip");
  response small = response::text(200, R"({"ok":true})", "application/json");
  compress_answer(gz, small);
  EXPECT_FALSE(small.headers.get("Content-Encoding"));
  response html = response::text(200, big, "text/html");
  compress_answer(gz, html);
  EXPECT_FALSE(html.headers.get("Content-Encoding"));
}

TEST(Compression, JsonAnswersTakeTheEffortTheirSizeAllows) {
  // Rows of one shape, as a table read writes them: a 1 MB, a 6 MB and a 34 MB answer.
  const std::string row =
      R"({"id":"3f0c9a2e-1b7d-4c55-9e21-","created_at":"2026-12-14T10:30:00.000Z","n":)";
  for (int rows : {10'000, 60'000, 340'000}) {
    SCOPED_TRACE(rows);
    const std::string body = "[" + sample(row, rows) + "1]";
    response res = response::text(200, body, "application/json");
    request req;
    req.headers.set("Accept-Encoding", "br");
    compress_answer(req, res);
    ASSERT_EQ(*res.headers.get("Content-Encoding"), "br");
    // Compared inside EXPECT_TRUE so that a mismatch doesn't print megabytes of text, as EXPECT_EQ
    // would.
    EXPECT_TRUE(unbrotli(res.body) == body);
    const auto fast = compress(body, content_coding::br, compression_effort::fast);
    ASSERT_TRUE(fast);
    // The tighter levels never send more than the fast one; the largest answers take it.
    if (body.size() > (32u << 20)) {
      EXPECT_TRUE(res.body == *fast);
    } else {
      EXPECT_LT(res.body.size(), fast->size());
    }
  }
}

// GoogleTest builds a new fixture for each test, so a file rewritten in one test doesn't reach the
// next.
class CompressedStaticTest : public ::testing::Test {
 protected:
  void SetUp() override {
    write("index.html", "<!doctype html><div id=root></div>" + sample("<p>Veltrano</p>", 100));
    write("assets/index-C3wSvzNX.js", sample("export const value = ", 500));
    write("assets/video/logo.webm", sample("webm", 50));
  }

  // Changes the disk and stored_ together, so expectations follow the latest write. Keys are
  // relative paths without a leading slash, whereas request paths need one.
  void write(const std::string& rel, const std::string& body) {
    auto p = root() / rel;
    std::filesystem::create_directories(p.parent_path());
    // Binary mode prevents newline translation, which would make the file differ from stored_. The
    // temporary stream closes at the end of the statement, so the bytes are written out before a
    // request reads them.
    std::ofstream(p, std::ios::binary) << body;
    stored_[rel] = body;
  }

  // A null accept or range leaves that header out altogether, which differs from sending an empty
  // value.
  response get(const std::string& path, const char* accept, const char* range = nullptr) {
    request req;
    req.method = "GET";
    req.raw_path = path;
    if (accept) req.headers.set("Accept-Encoding", accept);
    if (range) req.headers.set("Range", range);
    return serve_static(root(), req);
  }

  std::filesystem::path root() const { return dir_.path() / "web"; }

  testkit::temp_dir dir_;
  std::map<std::string, std::string> stored_;
};

TEST_F(CompressedStaticTest, CompressedFilesDecodeToTheStoredBytes) {
  for (const char* accept : {"gzip", "br"}) {
    for (const char* rel : {"index.html", "assets/index-C3wSvzNX.js"}) {
      SCOPED_TRACE(std::string(accept) + " " + rel);
      auto res = get(std::string("/") + rel, accept);
      EXPECT_EQ(res.status, 200);
      // A compressed answer carries its bytes in the body; the plain one in the next test names a
      // file instead.
      EXPECT_FALSE(res.file_path);
      EXPECT_EQ(*res.headers.get("Content-Encoding"), accept);
      EXPECT_EQ(*res.headers.get("Vary"), "Accept-Encoding");
      EXPECT_LT(res.body.size(), stored_[rel].size());
      EXPECT_EQ(decode(res), stored_[rel]);
    }
  }
}

TEST_F(CompressedStaticTest, PlainWithoutAcceptEncodingAndForMedia) {
  auto res = get("/assets/index-C3wSvzNX.js", nullptr);
  EXPECT_FALSE(res.headers.get("Content-Encoding"));
  ASSERT_TRUE(res.file_path);
  EXPECT_EQ(*res.headers.get("Vary"), "Accept-Encoding");

  // Media stays as stored even when both codings are accepted, and since its answer doesn't depend
  // on the header, Vary is absent.
  auto video = get("/assets/video/logo.webm", "gzip, br");
  EXPECT_FALSE(video.headers.get("Content-Encoding"));
  EXPECT_FALSE(video.headers.get("Vary"));
  EXPECT_EQ(*video.headers.get("Content-Type"), "video/webm");
}

TEST_F(CompressedStaticTest, ARebuiltFileIsCompressedAgain) {
  // This first request matters: it gives the server the chance to keep a compressed copy that the
  // later one must not receive.
  EXPECT_EQ(decode(get("/index.html", "br")), stored_["index.html"]);
  write("index.html", "<!doctype html>" + sample("<p>new build</p>", 120));
  // Moves the modification time five seconds ahead, so the two versions differ in it even where
  // both writes fall within one tick of the file system's clock.
  std::filesystem::last_write_time(
      root() / "index.html",
      std::filesystem::file_time_type::clock::now() + std::chrono::seconds(5));
  EXPECT_EQ(decode(get("/index.html", "br")), stored_["index.html"]);
}

TEST_F(CompressedStaticTest, RangesAnswerStoredBytes) {
  // The reference stays valid through later lookups in stored_, because std::map doesn't move its
  // elements.
  const std::string& video = stored_["assets/video/logo.webm"];
  auto part = get("/assets/video/logo.webm", "gzip", "bytes=4-11");
  EXPECT_EQ(part.status, 206);
  // Both ends are inclusive, so 4-11 is 11 - 4 + 1 = 8 bytes. The file starts "webm0webm1webm2",
  // which makes the slice "0webm1we".
  EXPECT_EQ(part.body, video.substr(4, 8));
  EXPECT_EQ(*part.headers.get("Content-Range"), "bytes 4-11/" + std::to_string(video.size()));

  // A range of a text file counts bytes of the file itself, never of a compressed form.
  auto js = get("/assets/index-C3wSvzNX.js", "br", "bytes=0-5");
  EXPECT_EQ(js.status, 206);
  EXPECT_FALSE(js.headers.get("Content-Encoding"));
  EXPECT_EQ(js.body, stored_["assets/index-C3wSvzNX.js"].substr(0, 6));

  auto beyond = get("/assets/video/logo.webm", nullptr, "bytes=100000-");
  EXPECT_EQ(beyond.status, 416);
  EXPECT_EQ(*beyond.headers.get("Content-Range"), "bytes */" + std::to_string(video.size()));
}

}  // namespace
}  // namespace veltrano::http
