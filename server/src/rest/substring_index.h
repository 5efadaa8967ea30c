#pragma once

#include <optional>
#include <string_view>

#include "rest/checked_query.h"
#include "rest/sql_compiler.h"

namespace veltrano::rest {

// A trigram index (SQLite FTS5) over some text columns of a table, keyed by the table's rowid
// and kept in step by the schema's triggers. Each value is indexed with two U+0001 characters
// after it, so a term of one or two characters begins a trigram wherever it occurs; `terms`
// is the index's vocabulary, one row per trigram occurrence.
struct substring_index {
  std::string_view table;
  std::string_view index;
  std::string_view terms;
  std::string_view columns[2];
};

// The index over `t`'s searched columns, or null when it has none.
const substring_index* substring_index_of(const catalog::table& t);

// The rowids of every row the `ilike` filters of `q` on indexed columns can select (perhaps
// more). Runs of three or more literal characters are phrases of one FTS5 query, which gives
// each row once; a read with none is narrowed by the vocabulary, once per occurrence, to rows
// having a trigram that begins with a filter's run (its first ASCII characters).
// Nullopt when no filter narrows (other columns or operators, an or-group with any other
// member, no run beginning with an ASCII character, text not well-formed UTF-8); the read
// then keeps its plain plan.
std::optional<candidate_rows> substring_candidates(const checked_query& q,
                                                   const substring_index& ix);

}  // namespace veltrano::rest
