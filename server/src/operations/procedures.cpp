/*
 * Implements two procedures, one that changes a stock count and logs the change, and one that
 * counts a report download. Both climb the same ladder: signed-in caller, typed arguments, row
 * lookup, clinic membership, module right, and only then a write. Each failed step returns at
 * once, so no row changes until the checks have passed. The clinic used for the right comes from
 * the stored row, not from an argument. The stock change writes twice, item first and movement
 * second, so an insert error is returned after the item update has already run.
 */
#include "operations/procedures.h"

#include <algorithm>
#include <optional>
#include <string>

#include "catalog/value_codec.h"
#include "functions/module_right.h"
#include "rules/server_time.h"
#include "rules/stored_value.h"

namespace veltrano::operations {
namespace {

// A refusal by a business rule carries P0001, while a missing or mistyped argument carries 22P02,
// so a client can tell the two apart.
core::error readable(std::string message) {
  return core::error{400, "P0001", std::move(message)};
}

// An argument checked against the type of the column it stands for (uuid, numeric, text).
core::result<store::value> typed_arg(const rest::rpc_context& ctx, const nlohmann::json& args,
                                     const char* name, const char* table, const char* column) {
  auto it = args.find(name);
  // An absent argument and a JSON null both succeed with the null value, so a caller that needs
  // the argument must test is_null afterwards.
  if (it == args.end() || it->is_null()) return store::value{};
  const catalog::table* t = ctx.schema.find(table);
  const catalog::column* col = t == nullptr ? nullptr : t->find(column);
  // The table and column names come from the code below, not from the request, so a failed lookup
  // is an internal error rather than a bad request.
  if (col == nullptr) return core::internal(std::string("no column ") + table + "." + column);
  auto v = catalog::encode_value(*col, *it);
  if (!v) return core::bad_request(std::string(name) + " has the wrong type.", "22P02");
  return v;
}

// Accepts both numeric forms a cell can hold: the integer 5 and the double 5.0 both give 5.0. Null
// and text give 0, so a caller for whom null matters has to rule it out first.
double number_of(const store::value& v) {
  if (const auto* d = std::get_if<double>(&v)) return *d;
  if (const auto* i = std::get_if<std::int64_t>(&v)) return static_cast<double>(*i);
  return 0;
}

bool is_null(const store::value& v) {
  return std::holds_alternative<std::monostate>(v);
}

}  // namespace

core::result<nlohmann::json> apply_stock_movement(rest::rpc_context& ctx,
                                                  const nlohmann::json& args) {
  if (!ctx.scope.signed_in()) return core::unauthorized();
  auto item_id = typed_arg(ctx, args, "p_item_id", "inventory_items", "id");
  if (!item_id) return std::move(item_id).err();
  if (is_null(*item_id)) return core::bad_request("p_item_id is required.", "22P02");
  auto delta_arg = typed_arg(ctx, args, "p_delta", "inventory_items", "quantity");
  if (!delta_arg) return std::move(delta_arg).err();
  if (is_null(*delta_arg)) return core::bad_request("p_delta is required.", "22P02");
  const double delta = number_of(*delta_arg);

  std::string change_type;
  // A missing or non-string type leaves the text empty, which the list of allowed types then
  // refuses.
  if (auto it = args.find("p_change_type"); it != args.end() && it->is_string())
    change_type = it->get<std::string>();
  if (change_type != "used" && change_type != "restocked" && change_type != "adjusted")
    return readable("The change type must be used, restocked or adjusted.");
  // A zero change passes only as an adjustment, and it still writes a movement row.
  if (delta == 0 && change_type != "adjusted") return readable("Enter a quantity other than zero.");

  auto note = typed_arg(ctx, args, "p_note", "inventory_movements", "note");
  if (!note) return std::move(note).err();
  auto patient_id = typed_arg(ctx, args, "p_patient_id", "inventory_movements", "patient_id");
  if (!patient_id) return std::move(patient_id).err();
  auto patient_name = typed_arg(ctx, args, "p_patient_name", "inventory_movements", "patient_name");
  if (!patient_name) return std::move(patient_name).err();

  auto item = ctx.conn.query(
      "SELECT \"clinic_id\", \"name\", \"quantity\" FROM \"inventory_items\" WHERE \"id\" = ?",
      {*item_id});
  if (!item) return std::move(item).err();
  // An item of a clinic the caller is not in reads as missing, so ids of other clinics leak
  // nothing.
  if (item->data.empty() || !ctx.scope.is_member(rules::text_or_empty(item->data[0][0])))
    return readable("This stock item no longer exists.");
  const std::string clinic_id = rules::text_or_empty(item->data[0][0]);
  // This needs the clinic id from the item row, so it can only run after the lookup.
  if (auto st = functions::require_module_right(ctx.conn, ctx.scope, clinic_id, "inventory",
                                                functions::right::write, "this stock item");
      !st)
    return std::move(st).err();

  // The patient is optional. One outside the caller's visible clinics gets the same answer as one
  // that does not exist.
  if (!is_null(*patient_id)) {
    auto patient =
        ctx.conn.query("SELECT \"clinic_id\" FROM \"patients\" WHERE \"id\" = ?", {*patient_id});
    if (!patient) return std::move(patient).err();
    const auto& visible = ctx.scope.root_visible_clinics;
    if (patient->data.empty() ||
        std::find(visible.begin(), visible.end(), rules::text_or_empty(patient->data[0][0])) ==
            visible.end())
      return readable("This patient no longer exists.");
  }

  const double stored = number_of(item->data[0][2]);
  // The count stops at zero, so the change made can be smaller than the one asked for. With 3
  // stored and a delta of -5, quantity is 0 and made is -3; with a delta of 4 they are 7 and 4.
  const double quantity = std::max(0.0, stored + delta);
  const double made = quantity - stored;
  // One timestamp serves both writes, so the item's updated_at equals the movement's created_at.
  const std::string now = rules::utc_timestamp();
  if (auto st = ctx.conn.execute(
          "UPDATE \"inventory_items\" SET \"quantity\" = ?, \"updated_at\" = ? WHERE \"id\" = ?",
          {quantity, now, *item_id});
      !st)
    return std::move(st).err();
  // The item name is copied from the row read above, so the movement keeps the name the item had
  // at that time.
  auto movement = ctx.conn.query(
      "INSERT INTO \"inventory_movements\" (\"clinic_id\", \"item_id\", \"item_name\", "
      "\"change_type\", \"quantity_delta\", \"note\", \"patient_id\", \"patient_name\", "
      "\"created_at\") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING \"id\"",
      {clinic_id, *item_id, item->data[0][1], change_type, made, *note, *patient_id, *patient_name,
       now});
  if (!movement) return std::move(movement).err();
  return nlohmann::json{{"quantity", quantity},
                        {"quantity_delta", made},
                        {"movement_id", rules::text_or_empty(movement->data[0][0])}};
}

core::result<nlohmann::json> increment_report_download(rest::rpc_context& ctx,
                                                       const nlohmann::json& args) {
  if (!ctx.scope.signed_in()) return core::unauthorized();
  auto report_id = typed_arg(ctx, args, "p_report_id", "generated_reports", "id");
  if (!report_id) return std::move(report_id).err();
  if (is_null(*report_id)) return core::bad_request("p_report_id is required.", "22P02");
  auto report = ctx.conn.query("SELECT \"clinic_id\" FROM \"generated_reports\" WHERE \"id\" = ?",
                               {*report_id});
  if (!report) return std::move(report).err();
  if (report->data.empty() || !ctx.scope.is_member(rules::text_or_empty(report->data[0][0])))
    return readable("This report no longer exists.");
  // The read right is enough here although a row is updated, because the counter only follows a
  // download.
  if (auto st = functions::require_module_right(ctx.conn, ctx.scope,
                                                rules::text_or_empty(report->data[0][0]), "reports",
                                                functions::right::read, "this report");
      !st)
    return std::move(st).err();
  // The database does the addition and returns the new count, so no earlier read can go stale
  // between two downloads.
  auto counted = ctx.conn.query(
      "UPDATE \"generated_reports\" SET \"download_count\" = \"download_count\" + 1 WHERE "
      "\"id\" = ? RETURNING \"download_count\"",
      {*report_id});
  if (!counted) return std::move(counted).err();
  const auto& cell = counted->data[0][0];
  // A cell that is not an integer is answered as 0 rather than as an error.
  const auto* n = std::get_if<std::int64_t>(&cell);
  return nlohmann::json{{"download_count", n ? *n : 0}};
}

void register_procedures(rest::rpc_registry& registry) {
  // Both are registered with write access, the download counter included, since each runs an
  // UPDATE.
  registry.add("apply_stock_movement", apply_stock_movement, false, rest::rpc_access::write);
  registry.add("increment_report_download", increment_report_download, false,
               rest::rpc_access::write);
}

}  // namespace veltrano::operations
