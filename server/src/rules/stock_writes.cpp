/*
 * Turns the insert or delete of an inventory_items row into one inventory_movements row: a
 * "created" entry carrying the item's quantity, or a "deleted" entry carrying its negative.
 * Updates and writes to other tables return ok without a query. The movement goes through the
 * caller's connection, and a failed insert is handed back so that the caller can act on it.
 */
#include "rules/stock_writes.h"

#include <string>

#include "rules/row_fields.h"

namespace veltrano::rules {

namespace {

using json = nlohmann::json;

// The quantity as stored: a number, or numeric text as the client may send it.
json quantity_of(const json& row) {
  // A missing or null quantity counts as 0, so the item still gets its movement row.
  auto it = row.find("quantity");
  if (it == row.end() || it->is_null()) return 0;
  return *it;
}

json negated(const json& q) {
  // Integers stay integers, so deleting an item with quantity 12 logs -12 and not -12.0.
  if (q.is_number_integer()) return -q.get<std::int64_t>();
  if (q.is_number()) return -q.get<double>();
  return 0;
}

core::status log_movement(store::connection& conn, const json& item, const std::string& change,
                          const json& delta, const std::string& note) {
  const auto id = field_id(item, "id");
  const auto clinic = field_id(item, "clinic_id");
  // The movement row names its item and clinic by id, so nothing is written when either is absent.
  if (!id || !clinic) return core::internal("rules: stock item without id or clinic");
  const std::string delta_text = delta.is_number() ? delta.dump() : "0";
  auto r = conn.execute(
      "INSERT INTO \"inventory_movements\" (\"clinic_id\", \"item_id\", \"item_name\", "
      "\"change_type\", \"quantity_delta\", \"note\") VALUES (?, ?, ?, ?, ?, ?)",
      {*clinic, *id, field_text(item, "name").value_or(""), change, delta_text, note});
  if (!r.ok()) return r.err();
  return core::ok_v;
}

}  // namespace

core::status log_stock_write(store::connection& conn, const catalog::table& t, operation op,
                             const json& new_row, const json& old_row) {
  if (t.name != "inventory_items") return core::ok_v;
  const bool medicine = [&] {
    const json& row = op == operation::remove ? old_row : new_row;
    return field_text(row, "kind") == "medication";
  }();
  if (op == operation::insert)
    return log_movement(conn, new_row, "created", quantity_of(new_row),
                        medicine ? "Medication added" : "Item added");
  if (op == operation::remove)
    return log_movement(conn, old_row, "deleted", negated(quantity_of(old_row)), "Item removed");
  return core::ok_v;
}

}  // namespace veltrano::rules
