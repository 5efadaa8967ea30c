#pragma once

#include <cstdint>
#include <optional>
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
  // With embeds looked up per read: the cell answers the joining column of the outer row, and
  // the reader writes the embedded rows of that key in its place.
  const checked_embed* embed = nullptr;
};

// One column of an order that breaks ties.
struct tie_term {
  std::string column;  // empty: the rowid
  bool descending = false;
  std::string collation;  // empty: BINARY
};

// Rowids, as column "c", among which a read's rows lie.
struct candidate_rows {
  statement rowids;
  // One rowid per occurrence of a term in the index's vocabulary, so a rowid may come more
  // than once; else each comes once.
  bool occurrences = false;
};

// How a read finds its rows and embeds; the default is one statement doing everything.
struct read_plan {
  // Rowids from the table's substring index: rows are chosen among them instead of the whole
  // table (the filters still apply, so the answer is the same).
  std::optional<candidate_rows> candidates;
  // Orders rows the read's own order leaves tied, after its terms: the order the plain plan's
  // index walk gives them, so both plans answer ties alike.
  std::vector<tie_term> then_by;
  // Embedded rows come from one lookup per embed (compile_embed_lookup) instead of a subquery
  // per row.
  bool embeds_per_read = false;
};

// A read: one column per cell, in order.
struct read_statement : statement {
  std::vector<read_cell> cells;
};

// The rows of a read under the read rules of every table involved, with one column per
// output; embedded rows come as JSON text built by SQLite.
core::result<read_statement> compile_read(const checked_query& q, const rules::scope& s,
                                          const read_plan& plan = {});

// The rowids of the read's rows, in its order: the statement compile_read reads its rows by.
core::result<statement> compile_keys(const checked_query& q, const rules::scope& s,
                                     const read_plan& plan = {});

// The number of rows the read's filters select, ignoring limit and offset.
core::result<statement> compile_count(const checked_query& q, const rules::scope& s,
                                      const read_plan& plan = {});

// The embedded rows of `e` for the outer keys `keys` lists (a store::value_list), under the read
// rules: per embedded row, the key's index in the array and then one column per cell of the
// row's object; for a one-to-many embed ordered by key index and then by insertion (the order
// of its array).
core::result<read_statement> compile_embed_lookup(const checked_embed& e, const rules::scope& s,
                                                  std::string keys);

// The number of rowids `candidates` answers, repeats included, counting at most `most`.
statement compile_candidate_count(const candidate_rows& candidates, std::int64_t most);

// The JSON objects of `sel` for the rows whose rowids `rowids` (a JSON array) lists, in that
// order, under the read rules: the representation of written rows.
core::result<statement> compile_representation(const checked_select& sel, const rules::scope& s,
                                               std::string rowids);

// The rows an update or delete reaches: rowid first, then every column of the table as stored.
// With `among` (a JSON array of rowids the filters, order, limit and offset chose before), only
// the listed rows the rule still lets through, in the list's order: the filters are left to
// compile_filter_check.
core::result<statement> compile_targets(const checked_query& q, const rules::scope& s,
                                        rules::operation op,
                                        std::optional<std::string> among = std::nullopt);

// Whether row `rowid` of q's table matches q's filters: one row answers yes, none no.
statement compile_filter_check(const checked_query& q, const rules::scope& s, std::int64_t rowid);

// Whether row `rowid` satisfies `op`'s rule: one row answers yes, none no.
core::result<statement> compile_rule_check(const catalog::table& t, const rules::scope& s,
                                           rules::operation op, std::int64_t rowid);

// `"name"` with embedded quotes doubled (names come from the catalog).
std::string quote_name(std::string_view name);

}  // namespace veltrano::rest
