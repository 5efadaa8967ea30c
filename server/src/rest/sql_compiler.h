#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/catalog.h"
#include "core/result.h"
#include "rest/checked_query.h"
#include "rules/row_rules.h"
#include "rules/scope.h"
#include "store/value.h"

namespace veltrano::rest {

// One SQL statement and its bound values, `?` placeholders in text order. Identifiers come
// only from the catalog and are always quoted; every value from the request is bound.
struct statement {
  std::string sql;
  std::vector<store::value> params;
};

// How the reader writes one column of a read into the row's JSON object.
struct read_cell {
  std::string key;    // the key as a JSON string with its colon: "name":
  bool json = false;  // the column's text is JSON already (embeds, booleans, json, numeric)
};

// A read: one column per cell, in order.
struct read_statement : statement {
  std::vector<read_cell> cells;
};

// The rows of a read under the read rules of every table involved, with one column per
// output; embedded rows come as JSON text built by SQLite.
core::result<read_statement> compile_read(const checked_query& q, const rules::scope& s);

// The number of rows the read's filters select, ignoring limit and offset.
core::result<statement> compile_count(const checked_query& q, const rules::scope& s);

// The JSON objects of `sel` for the rows whose rowids `rowids` (a JSON array) lists, in that
// order, under the read rules: the representation of written rows.
core::result<statement> compile_representation(const checked_select& sel, const rules::scope& s,
                                               std::string rowids);

// The rows an update or delete reaches: rowid first, then every column of the table as stored.
core::result<statement> compile_targets(const checked_query& q, const rules::scope& s,
                                        rules::operation op);

// Whether row `rowid` satisfies `op`'s rule: one row answers yes, none no.
core::result<statement> compile_rule_check(const catalog::table& t, const rules::scope& s,
                                           rules::operation op, std::int64_t rowid);

// `"name"` with embedded quotes doubled (names come from the catalog).
std::string quote_name(std::string_view name);

}  // namespace veltrano::rest
