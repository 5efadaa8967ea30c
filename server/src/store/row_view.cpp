/*
 * Reads the cells of a statement's current row straight from SQLite. Text comes back as views into
 * SQLite's own memory, which value_at copies for callers that keep a cell.
 */
#include "store/row_view.h"

#include <sqlite3.h>

namespace veltrano::store {

int row_view::size() const {
  return sqlite3_column_count(stmt_);
}

row_view::kind row_view::type(int i) const {
  switch (sqlite3_column_type(stmt_, i)) {
    case SQLITE_INTEGER:
      return kind::integer;
    case SQLITE_FLOAT:
      return kind::real;
    case SQLITE_NULL:
      return kind::null;
    // Text and blobs both land here, so a blob is reported as text.
    default:
      return kind::text;
  }
}

std::int64_t row_view::integer(int i) const {
  return static_cast<std::int64_t>(sqlite3_column_int64(stmt_, i));
}

double row_view::real(int i) const {
  return sqlite3_column_double(stmt_, i);
}

std::string_view row_view::text(int i) const {
  // The text call comes before the byte count because it may convert the cell, and the count must
  // be that of the converted text.
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i));
  if (p == nullptr) return {};
  return {p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, i))};
}

row_view::cell row_view::at(int i) const {
  // The column's value read in place: a connection is only ever used by one thread at a time,
  // which is all its unprotected value asks.
  sqlite3_value* v = sqlite3_column_value(stmt_, i);
  cell c;
  switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
      c.type = kind::integer;
      c.integer = static_cast<std::int64_t>(sqlite3_value_int64(v));
      break;
    case SQLITE_FLOAT:
      c.type = kind::real;
      c.real = sqlite3_value_double(v);
      break;
    // Nothing to set: a fresh cell already has kind::null.
    case SQLITE_NULL:
      break;
    default: {
      c.type = kind::text;
      const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
      if (p != nullptr) c.text = {p, static_cast<std::size_t>(sqlite3_value_bytes(v))};
    }
  }
  return c;
}

value value_at(const row_view& row, int i) {
  const auto c = row.at(i);
  switch (c.type) {
    case row_view::kind::integer:
      return c.integer;
    case row_view::kind::real:
      return c.real;
    case row_view::kind::text:
      return std::string(c.text);
    case row_view::kind::null:
      break;
  }
  return {};
}

std::string real_as_json(double d) {
  char buf[64];
  // The "!" flag keeps a decimal point in whole numbers: 2 becomes "2.0", not "2".
  sqlite3_snprintf(sizeof buf, buf, "%!0.15g", d);
  return buf;
}

}  // namespace veltrano::store
