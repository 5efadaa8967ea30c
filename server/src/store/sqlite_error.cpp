#include "store/sqlite_error.h"

#include <sqlite3.h>

#include <string>
#include <vector>

namespace veltrano::store {

namespace {

// Freeing space takes an operator: a client should not ask again at once.
constexpr int storage_full_retry_s = 30;

// "UNIQUE constraint failed: t.a, t.b" → table "t", columns {"a", "b"}.
void split_columns(std::string_view list, std::string& table, std::vector<std::string>& cols) {
  while (!list.empty()) {
    auto comma = list.find(", ");
    std::string_view item = list.substr(0, comma);
    auto dot = item.find('.');
    if (dot != std::string_view::npos) {
      table = std::string(item.substr(0, dot));
      cols.emplace_back(item.substr(dot + 1));
    } else {
      cols.emplace_back(item);
    }
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 2);
  }
}

std::string_view after_colon(std::string_view msg) {
  auto p = msg.find(": ");
  return p == std::string_view::npos ? std::string_view{} : msg.substr(p + 2);
}

core::error unique_error(std::string_view msg, bool primary) {
  std::string table;
  std::vector<std::string> cols;
  split_columns(after_colon(msg), table, cols);
  std::string name = table;
  std::string key;
  for (const auto& c : cols) {
    if (!primary) name += "_" + c;
    key += (key.empty() ? "" : ", ") + c;
  }
  name += primary ? "_pkey" : "_key";
  core::error e{409, "23505", "duplicate key value violates unique constraint \"" + name + "\""};
  e.details = "Key (" + key + ") already exists.";
  return e;
}

core::error not_null_error(std::string_view msg) {
  std::string table;
  std::vector<std::string> cols;
  split_columns(after_colon(msg), table, cols);
  std::string col = cols.empty() ? std::string() : cols.front();
  return {400, "23502",
          "null value in column \"" + col + "\" of relation \"" + table +
              "\" violates not-null constraint"};
}

}  // namespace

core::error foreign_key_error() {
  return {409, "23503",
          "foreign key violation: the referenced row does not exist, or the row is still "
          "referenced"};
}

core::error sqlite_error(sqlite3* db, int rc, std::string_view context) {
  const int ext = db != nullptr ? sqlite3_extended_errcode(db) : rc;
  const std::string_view msg = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  switch (ext) {
    case SQLITE_CONSTRAINT_UNIQUE:
      return unique_error(msg, false);
    case SQLITE_CONSTRAINT_PRIMARYKEY:
      return unique_error(msg, true);
    case SQLITE_CONSTRAINT_FOREIGNKEY:
      return foreign_key_error();
    case SQLITE_CONSTRAINT_NOTNULL:
      return not_null_error(msg);
    case SQLITE_CONSTRAINT_CHECK:
      return {400, "23514",
              "new row violates check constraint \"" + std::string(after_colon(msg)) + "\""};
    case SQLITE_CONSTRAINT_TRIGGER:
      // ON DELETE RESTRICT reports itself through this code too; the schema's own triggers
      // raise only cross-table checks, worded as check violations.
      if (msg == "FOREIGN KEY constraint failed") return foreign_key_error();
      return {400, "23514", std::string(msg)};
    default:
      break;
  }
  const int primary = ext & 0xff;
  if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
    return {503, "503", "The database is busy. Try again.", nullptr, nullptr, 1};
  // The file system refused to grow a file (the log names which): SQLite has rolled the
  // transaction back, and the write may be tried again once space is freed.
  if (primary == SQLITE_FULL)
    return {503, "53100", "The server's storage is full.", nullptr, nullptr, storage_full_retry_s};
  // Stopped on purpose by whoever set a progress handler; they decide what it means.
  if (primary == SQLITE_INTERRUPT) return {503, "57014", "The statement was interrupted."};
  // SQLite's JSON functions refuse a stored value nested past their depth limit; only the read
  // that meets it fails.
  if (msg == "malformed JSON")
    return {500, "22032", "A stored JSON value is nested too deeply to be read."};
  return core::internal(std::string(context) + ": " + std::string(msg) + " (" +
                        std::to_string(ext) + ")");
}

}  // namespace veltrano::store
