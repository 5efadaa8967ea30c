#include "rest/table_reader.h"

#include <algorithm>
#include <charconv>

#include "rest/json_text.h"
#include "rest/sql_compiler.h"

namespace veltrano::rest {
namespace {

// One cell as a JSON value, written the way SQLite's json_object writes its arguments.
void append_cell(std::string& out, const store::row_view& row, int i, bool json) {
  switch (row.type(i)) {
    case store::row_view::kind::null:
      out += "null";
      break;
    case store::row_view::kind::integer: {
      char buf[24];
      auto [end, ec] = std::to_chars(buf, buf + sizeof buf, row.integer(i));
      out.append(buf, end);
      break;
    }
    case store::row_view::kind::real:
      out += store::real_as_json(row.real(i));
      break;
    case store::row_view::kind::text:
      if (json) {
        out += row.text(i);
      } else {
        append_json_string(out, row.text(i));
      }
      break;
  }
}

}  // namespace

std::string json_array_of_rows(const store::rows& rows) {
  std::size_t size = 2;
  for (const auto& r : rows.data) {
    if (const auto* s = std::get_if<std::string>(&r.front())) size += s->size() + 1;
  }
  std::string out;
  out.reserve(size);
  out.push_back('[');
  bool first = true;
  for (const auto& r : rows.data) {
    const auto* s = std::get_if<std::string>(&r.front());
    if (!first) out.push_back(',');
    first = false;
    out += s ? std::string_view(*s) : std::string_view("null");
  }
  out.push_back(']');
  return out;
}

core::result<read_answer> run_read(store::connection& conn, const checked_query& q,
                                   const rules::scope& s, bool with_rows, bool with_count) {
  read_answer a;
  if (with_count || !with_rows) {
    auto st = compile_count(q, s);
    if (!st.ok()) return std::move(st).err();
    auto r = conn.query(st->sql, st->params);
    if (!r.ok()) return std::move(r).err();
    const auto* n = r->data.empty() ? nullptr : std::get_if<std::int64_t>(&r->data[0][0]);
    if (!n) return core::internal("count query answered no number");
    a.total = *n;
  }
  if (!with_rows) {
    std::int64_t remaining = std::max<std::int64_t>(0, *a.total - q.offset.value_or(0));
    a.rows = q.limit ? std::min(*q.limit, remaining) : remaining;
    return a;
  }
  auto st = compile_read(q, s);
  if (!st.ok()) return std::move(st).err();
  const std::vector<read_cell>& cells = st->cells;
  // The answer is written into this thread's buffer, which keeps its capacity from request to
  // request, and copied out once at its final size: growing a fresh string for every answer
  // made the allocator hand large blocks back to the system and fault them in again.
  thread_local std::string buffer;
  buffer.assign(1, '[');
  auto done = conn.for_each_row(st->sql, st->params, [&](const store::row_view& row) {
    if (a.rows++ > 0) buffer.push_back(',');
    buffer.push_back('{');
    for (std::size_t i = 0; i < cells.size(); ++i) {
      if (i > 0) buffer.push_back(',');
      buffer += cells[i].key;
      append_cell(buffer, row, static_cast<int>(i), cells[i].json);
    }
    buffer.push_back('}');
    return core::status(core::ok_v);
  });
  if (!done.ok()) return std::move(done).err();
  buffer.push_back(']');
  a.body.assign(buffer);
  return a;
}

std::string content_range(std::int64_t offset, std::int64_t rows, std::int64_t total) {
  if (rows <= 0) return "*/" + std::to_string(total);
  return std::to_string(offset) + "-" + std::to_string(offset + rows - 1) + "/" +
         std::to_string(total);
}

}  // namespace veltrano::rest
