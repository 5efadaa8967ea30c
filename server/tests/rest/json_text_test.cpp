#include "rest/json_text.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

namespace veltrano::rest {
namespace {

// SQLite's own JSON string for `s`, the reference for the reader's escaping.
std::string sqlite_quote(sqlite3* db, const std::string& s) {
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "SELECT json_quote(?)", -1, &st, nullptr);
  sqlite3_bind_text(st, 1, s.data(), static_cast<int>(s.size()), SQLITE_STATIC);
  std::string out;
  if (sqlite3_step(st) == SQLITE_ROW) {
    out.assign(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
               static_cast<std::size_t>(sqlite3_column_bytes(st, 0)));
  }
  sqlite3_finalize(st);
  return out;
}

TEST(JsonText, escapes_every_byte_as_sqlite_does_wherever_it_stands) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
  // Every byte but NUL (which SQLite's text ends at), at each offset of an eight-byte word and
  // next to a second escape.
  for (int b = 1; b < 256; ++b) {
    for (std::size_t at = 0; at < 10; ++at) {
      std::string s = "abcdefghij\xc3\xa9klmnopq";
      s.insert(at, 1, static_cast<char>(b));
      for (const std::string& text : {s, s + "\n", "\"" + s}) {
        std::string mine;
        append_json_string(mine, text);
        EXPECT_EQ(mine, sqlite_quote(db, text)) << "byte " << b << " at " << at;
      }
    }
  }
  // Texts of every length around the sizes read at once, plain and with one byte that needs an
  // escape (or a high byte that does not) at each place; written to a string and to a sink.
  for (std::size_t size = 0; size <= 40; ++size) {
    const std::string plain(size, 'x');
    std::vector<std::string> texts{plain};
    for (const char b : {'"', '\\', '\n', '\x01', '\x1f', ' ', '\x7f', '\x80', '\xff'})
      for (std::size_t at = 0; at < size; ++at)
        texts.push_back(plain.substr(0, at) + b + plain.substr(at + 1));
    for (const std::string& text : texts) {
      std::string mine;
      append_json_string(mine, text);
      json_sink sink;
      sink.put_string(text);
      const std::string expected = sqlite_quote(db, text);
      EXPECT_EQ(mine, expected) << "size " << size;
      EXPECT_EQ(sink.view(), expected) << "size " << size;
    }
  }
  sqlite3_close(db);
}

}  // namespace
}  // namespace veltrano::rest
