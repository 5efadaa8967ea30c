#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "rest/checked_query.h"

namespace veltrano::rest {

// A trigram index (SQLite FTS5) over some text columns of a table, keyed by the table's rowid
// and kept in step by the schema's triggers.
struct substring_index {
  std::string_view table;
  std::string_view index;
  std::string_view columns[2];
};

// The index over `t`'s searched columns, or null when it has none.
const substring_index* substring_index_of(const catalog::table& t);

// An FTS5 query on `ix` whose matches include every row the `ilike` filters of `q` on indexed
// columns can select: each pattern's runs of three or more literal characters as phrases.
// Nullopt when no filter gives one (shorter runs, other columns or operators, an or-group
// with any other member); the read then keeps its plain plan.
std::optional<std::string> substring_match(const checked_query& q, const substring_index& ix);

}  // namespace veltrano::rest
