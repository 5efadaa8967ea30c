/*
 * Reads the invoice's row back inside the open transaction and queues it for the change sink at
 * commit. An unpublished table or a missing row ends in success with nothing queued.
 */
#include "billing/money_changes.h"

#include <string>

#include "rest/sql_compiler.h"
#include "rest/table_writer.h"

namespace veltrano::billing {

core::status publish_invoice_update(rest::rpc_context& ctx, std::string_view invoice_id) {
  const catalog::table* t = ctx.schema.find("invoices");
  if (t == nullptr) return core::internal("billing: no invoices table");
  if (!t->published) return core::ok_v;
  std::string columns;
  for (const auto& c : t->columns)
    columns += (columns.empty() ? "" : ", ") + rest::quote_name(c.name);
  auto rows = ctx.conn.query("SELECT " + columns + " FROM \"invoices\" WHERE \"id\" = ?",
                             {std::string(invoice_id)});
  if (!rows) return std::move(rows).err();
  if (rows->data.empty()) return core::ok_v;
  // The row is decoded now, so the callback runs no query. It holds the sink and the table as bare
  // pointers, so both have to live until the commit.
  ctx.conn.on_commit([sink = &ctx.changes, t, record = rest::decode_row(*t, rows->data[0], 0)] {
    sink->on_change(*t, "UPDATE", record, nullptr);
  });
  return core::ok_v;
}

}  // namespace veltrano::billing
