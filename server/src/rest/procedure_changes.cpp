/*
 * Reads a changed row back by its id and queues an UPDATE notice for the change sink, to run when
 * the connection commits.
 */
#include "rest/procedure_changes.h"

#include <string>

#include "rest/sql_compiler.h"
#include "rest/table_writer.h"

namespace veltrano::rest {

core::status publish_update(rpc_context& ctx, std::string_view table, std::string_view id) {
  const catalog::table* t = ctx.schema.find(table);
  if (t == nullptr) return core::internal("procedure changes: no table " + std::string(table));
  if (!t->published) return core::ok_v;
  std::string columns;
  for (const auto& c : t->columns) columns += (columns.empty() ? "" : ", ") + quote_name(c.name);
  auto rows =
      ctx.conn.query("SELECT " + columns + " FROM " + quote_name(t->name) + " WHERE \"id\" = ?",
                     {std::string(id)});
  if (!rows) return std::move(rows).err();
  if (rows->data.empty()) return core::ok_v;
  // The row is decoded now and captured by value, while the sink and the table are captured as
  // pointers and must still exist at commit.
  ctx.conn.on_commit([sink = &ctx.changes, t, record = decode_row(*t, rows->data[0], 0)] {
    sink->on_change(*t, "UPDATE", record, nullptr);
  });
  return core::ok_v;
}

}  // namespace veltrano::rest
