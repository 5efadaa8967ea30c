#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct sqlite3;

namespace veltrano::store {

// A list of values that a statement reads as a table, one row per value:
// `SELECT key, value FROM value_list(?)`, bound to the list's text; key is the value's place
// from 0. Values go in as they are (text is neither escaped nor parsed as JSON is), so a long
// list of keys costs little to hand over.
void append_list_value(std::string& list, std::int64_t v);
void append_list_value(std::string& list, double v);
void append_list_value(std::string& list, std::string_view text);

// Makes value_list known to `db`; an SQLite result code.
int register_value_list(sqlite3* db);

}  // namespace veltrano::store
