/*
 * Carries a list of values into SQL as one string and reads it back as rows. The append_list_value
 * overloads build the string, and the value_list virtual table decodes it: best_index hands the
 * list to filter, which copies it and calls next for the first row, and each further next decodes
 * one more value until nothing is left. The integer 5 and the text "ab" become "i5;t2:ab" and come
 * back as keys 0 and 1.
 */
#include "store/value_list.h"

#include <sqlite3.h>

#include <charconv>
#include <cstring>
#include <new>

namespace veltrano::store {
namespace {

// Each value is a tag, its text and an end: "i<digits>;" for an integer, "r<shortest digits>;"
// for a real (read back exactly), "t<length>:<bytes>" for text of that many bytes.
void append_number(std::string& list, char tag, std::string_view digits) {
  list.push_back(tag);
  list.append(digits);
  list.push_back(';');
}

// Must follow the column order declared in connect, since SQLite passes these positions as plain
// indexes.
enum column { key_column, value_column, list_column };

struct value {
  char tag = 0;
  std::int64_t integer = 0;
  double real = 0;
  std::string_view text;
};

// Reads the value at the start of `in` into `v` and past it; false when `in` holds no whole one.
bool read_value(std::string_view& in, value& v) {
  if (in.size() < 2) return false;
  v.tag = in[0];
  const char* from = in.data() + 1;
  const char* end = in.data() + in.size();
  if (v.tag == 't') {
    std::size_t size = 0;
    auto [p, ec] = std::from_chars(from, end, size);
    // The end is tested before the colon is read, and the stated length is held against the bytes
    // left. In "t2:ab", two bytes follow the colon, so a length of 2 passes and 3 would fail.
    if (ec != std::errc() || p == end || *p != ':' || static_cast<std::size_t>(end - p - 1) < size)
      return false;
    v.text = std::string_view(p + 1, size);
    in.remove_prefix(static_cast<std::size_t>(p + 1 - in.data()) + size);
    return true;
  }
  std::from_chars_result r{};
  if (v.tag == 'i') {
    r = std::from_chars(from, end, v.integer);
  } else if (v.tag == 'r') {
    r = std::from_chars(from, end, v.real);
  } else {
    return false;
  }
  if (r.ec != std::errc() || r.ptr == end || *r.ptr != ';') return false;
  in.remove_prefix(static_cast<std::size_t>(r.ptr + 1 - in.data()));
  return true;
}

struct cursor : sqlite3_vtab_cursor {
  std::string list;  // the bound list, kept for the scan
  // Points into `list`, as does the text of `current`, so `list` must not change while a row is in
  // use.
  std::string_view rest;
  value current;
  std::int64_t key = 0;
  bool eof = true;
};

cursor& of(sqlite3_vtab_cursor* c) {
  return *static_cast<cursor*>(c);
}

int fail(sqlite3_vtab_cursor* c, const char* message) {
  // SQLite frees this message itself, so it has to come from SQLite's allocator; an earlier one is
  // released first.
  sqlite3_free(c->pVtab->zErrMsg);
  c->pVtab->zErrMsg = sqlite3_mprintf("%s", message);
  return SQLITE_ERROR;
}

int connect(sqlite3* db, void*, int, const char* const*, sqlite3_vtab** out, char**) {
  int rc = sqlite3_declare_vtab(db, "CREATE TABLE x(key, value, list HIDDEN)");
  if (rc != SQLITE_OK) return rc;
  auto* vtab = static_cast<sqlite3_vtab*>(sqlite3_malloc(sizeof(sqlite3_vtab)));
  if (vtab == nullptr) return SQLITE_NOMEM;
  // Zeroing leaves zErrMsg null, which fail relies on when it frees the previous message.
  std::memset(vtab, 0, sizeof *vtab);
  *out = vtab;
  sqlite3_vtab_config(db, SQLITE_VTAB_INNOCUOUS);
  return SQLITE_OK;
}

int disconnect(sqlite3_vtab* vtab) {
  sqlite3_free(vtab);
  return SQLITE_OK;
}

// The list must be given: value_list without one is refused rather than read as empty.
int best_index(sqlite3_vtab*, sqlite3_index_info* info) {
  for (int i = 0; i < info->nConstraint; ++i) {
    const auto& c = info->aConstraint[i];
    if (c.iColumn != list_column || c.op != SQLITE_INDEX_CONSTRAINT_EQ) continue;
    // The list may depend on a table this join order has not reached yet. SQLITE_CONSTRAINT
    // rejects only that plan, and the planner can try another.
    if (!c.usable) return SQLITE_CONSTRAINT;
    info->aConstraintUsage[i].argvIndex = 1;
    // Asks SQLite not to check the equality again: column sets no result for the list column, so
    // it reads as NULL and would match nothing.
    info->aConstraintUsage[i].omit = 1;
    info->estimatedCost = 10;
    info->estimatedRows = 100;
    return SQLITE_OK;
  }
  return SQLITE_CONSTRAINT;
}

int open_cursor(sqlite3_vtab*, sqlite3_vtab_cursor** out) {
  auto* c = new (std::nothrow) cursor();
  if (c == nullptr) return SQLITE_NOMEM;
  *out = c;
  return SQLITE_OK;
}

int close_cursor(sqlite3_vtab_cursor* c) {
  delete &of(c);
  return SQLITE_OK;
}

int next(sqlite3_vtab_cursor* c) {
  cursor& cur = of(c);
  // An empty remainder is the normal end. Leftover bytes that form no whole value are an error, so
  // a cut-off list does not pass for a shorter one.
  if (cur.rest.empty()) {
    cur.eof = true;
    return SQLITE_OK;
  }
  if (!read_value(cur.rest, cur.current)) return fail(c, "value_list: malformed list");
  ++cur.key;
  return SQLITE_OK;
}

int filter(sqlite3_vtab_cursor* c, int, const char*, int argc, sqlite3_value** argv) {
  cursor& cur = of(c);
  cur.list.clear();
  // A NULL list gives no rows, just like an empty one.
  if (argc == 1 && sqlite3_value_type(argv[0]) != SQLITE_NULL) {
    const auto* p = static_cast<const char*>(sqlite3_value_blob(argv[0]));
    if (p != nullptr) cur.list.assign(p, static_cast<std::size_t>(sqlite3_value_bytes(argv[0])));
  }
  // Set only after the copy above, which may move the string's storage.
  cur.rest = cur.list;
  cur.eof = false;
  // The call to next raises this to 0 for the first value.
  cur.key = -1;
  return next(c);
}

int eof(sqlite3_vtab_cursor* c) {
  return of(c).eof ? 1 : 0;
}

int column(sqlite3_vtab_cursor* c, sqlite3_context* ctx, int i) {
  const cursor& cur = of(c);
  if (i == key_column) {
    sqlite3_result_int64(ctx, cur.key);
  } else if (i == value_column) {
    switch (cur.current.tag) {
      case 'i':
        sqlite3_result_int64(ctx, cur.current.integer);
        break;
      case 'r':
        sqlite3_result_double(ctx, cur.current.real);
        break;
      default:
        // SQLITE_TRANSIENT makes SQLite take its own copy, as the view's storage is reused by the
        // next filter call.
        sqlite3_result_text64(ctx, cur.current.text.data(), cur.current.text.size(),
                              SQLITE_TRANSIENT, SQLITE_UTF8);
    }
  }
  return SQLITE_OK;
}

int rowid(sqlite3_vtab_cursor* c, sqlite3_int64* out) {
  *out = of(c).key;
  return SQLITE_OK;
}

// Eponymous only (no xCreate): value_list exists on every connection and cannot be created.
const sqlite3_module module = [] {
  sqlite3_module m{};
  m.xConnect = connect;
  m.xBestIndex = best_index;
  m.xDisconnect = disconnect;
  m.xOpen = open_cursor;
  m.xClose = close_cursor;
  m.xFilter = filter;
  m.xNext = next;
  m.xEof = eof;
  m.xColumn = column;
  m.xRowid = rowid;
  return m;
}();

}  // namespace

void append_list_value(std::string& list, std::int64_t v) {
  char buf[24];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  append_number(list, 'i', std::string_view(buf, static_cast<std::size_t>(end - buf)));
}

void append_list_value(std::string& list, double v) {
  // The shortest form that reads back exactly takes at most 24 characters, so the conversion
  // cannot run out of room.
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  append_number(list, 'r', std::string_view(buf, static_cast<std::size_t>(end - buf)));
}

void append_list_value(std::string& list, std::string_view text) {
  char buf[24];
  // The length counts bytes and comes first, so the text may itself hold ";" or ":" without
  // escaping.
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, text.size());
  list.push_back('t');
  list.append(buf, end);
  list.push_back(':');
  list.append(text);
}

int register_value_list(sqlite3* db) {
  return sqlite3_create_module_v2(db, "value_list", &module, nullptr, nullptr);
}

}  // namespace veltrano::store
