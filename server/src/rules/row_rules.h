#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/catalog.h"
#include "core/result.h"
#include "rules/scope.h"
#include "store/connection.h"
#include "store/value.h"

namespace veltrano::rules {

enum class operation { read, insert, update, remove };

// A boolean SQL expression over `alias`."column" with `?` placeholders bound by `params` in
// order. The alias is written as given (quote it yourself if it needs quoting).
struct predicate {
  std::string sql;
  std::vector<store::value> params;
};

// The condition every row of `t` touched by `op` must satisfy. `names_clinic` is true when the
// request filters the rule's clinic column with eq or in; a read that names no clinic is
// narrowed to the current clinic (and its root for root-filed tables); clinics and
// clinic_members are never narrowed, writes never. Child tables (via) follow their parent's
// rule through a subquery. The anonymous scope matches nothing but public_read reads. Embedded
// rows are already tied to a parent that passed its rule, so pass names_clinic = true for them.
core::result<predicate> row_predicate(const catalog::table& t, operation op, const scope& s,
                                      std::string_view alias, bool names_clinic);

// The ORDER BY terms of a read that gives no order: rows of the current clinic first, then its
// root's, then the rest, each in insertion order. Child tables: insertion order.
predicate default_order(const catalog::table& t, const scope& s, std::string_view alias);

// Before a write, on the JSON object the client sent (for update: the patch applied to every
// selected row), modified in place. Refuses with 42501 the tables and operations clients may
// not write, [server] and secret columns, and the privilege rules that the row alone decides;
// fills the insert defaults the schema's DDL cannot (the clinic column, is_current, is_active,
// entry dates on the clinics' clock) and the [stamped] columns. Ids come from the DDL. For remove
// `row` is ignored (pass an empty object); only table-level refusals apply.
core::status prepare_write(store::connection& conn, const catalog::table& t, operation op,
                           const scope& s, nlohmann::json& row);

// After each written row, inside the same transaction (an error rolls the write back). For
// insert `old_row` is null; for remove `new_row` is null; rows are as stored (decoded JSON, at
// least the written columns for update). Checks what needs the stored row (the clinic column
// is fixed, privilege rules on clinics, memberships, staff, permissions and attendance, who
// may delete) and applies the effects that belong to the write: is_current exclusivity, vendor
// balances, a staff role copied to the membership.
core::status after_write(store::connection& conn, const catalog::table& t, operation op,
                         const scope& s, const nlohmann::json& new_row,
                         const nlohmann::json& old_row);

// The SQL expression answered in place of column `c` of `t` (read as `alias`."c"), or nullopt
// when the column reads as stored. Secret columns: master_password_hash answers 'set' or
// null, every other secret column null. A staff row's salary columns read null except to
// admins and holders of the staff module's read right in its clinic, and to the member.
std::optional<predicate> column_projection(const catalog::table& t, const catalog::column& c,
                                           const scope& s, std::string_view alias);

// False for columns no request may filter or order on (secret columns, and the staff salary
// columns, which would answer through a filter what their projection hides): answer 42501.
bool column_filterable(const catalog::table& t, const catalog::column& c);

// The most rows one insert request may carry for `t`.
std::size_t insert_row_limit(const catalog::table& t);

// `alias."column"`, or `"column"` without an alias: a column of the catalog in built SQL.
std::string column_ref(std::string_view alias, std::string_view column);

}  // namespace veltrano::rules
