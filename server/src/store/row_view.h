#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "store/value.h"

struct sqlite3_stmt;

namespace veltrano::store {

// The current row of a running statement, read in place: valid only inside the callback of
// connection::for_each_row, and only until it returns.
class row_view {
 public:
  enum class kind { null, integer, real, text };

  explicit row_view(sqlite3_stmt* stmt) : stmt_(stmt) {}

  int size() const;
  kind type(int i) const;
  std::int64_t integer(int i) const;
  double real(int i) const;
  // The cell's text (a blob's bytes); numbers are converted the way SQLite converts them.
  std::string_view text(int i) const;

  // One cell's kind and content, read in one step: for a cell read once, cheaper than type()
  // and then its value.
  struct cell {
    kind type = kind::null;
    std::int64_t integer = 0;  // kind::integer
    double real = 0;           // kind::real
    std::string_view text;     // kind::text (a blob's bytes)
  };
  cell at(int i) const;

 private:
  sqlite3_stmt* stmt_;
};

// The current row's cell `i` as a value of its own (NULL, INTEGER, REAL or TEXT), for a cell
// kept past the row.
value value_at(const row_view& row, int i);

// A real as SQLite's JSON functions write it (15 significant digits, always with a decimal
// point or exponent).
std::string real_as_json(double d);

}  // namespace veltrano::store
