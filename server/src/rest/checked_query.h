#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalog/catalog.h"
#include "rest/query_tree.h"
#include "store/value.h"

namespace veltrano::rest {

// A query tree whose every name was found in the catalog and whose filter values were encoded
// for their columns. Pointers refer into the catalog, which outlives every request.

struct checked_filter {
  const catalog::column* column = nullptr;
  filter_op op = filter_op::eq;
  bool negated = false;
  // One value for the comparisons, the SQL pattern for like/ilike, the list for in, none for is.
  std::vector<store::value> values;
  std::string is_value;  // is only: "null", "true" or "false"
};

struct checked_embed;

struct checked_output {
  std::string key;                          // the answer's key
  const catalog::column* column = nullptr;  // null for an embed
  std::unique_ptr<checked_embed> embed;
};

struct checked_select {
  const catalog::table* table = nullptr;
  std::vector<checked_output> outputs;
};

struct checked_embed {
  bool to_many = false;         // one-to-many: an array; many-to-one: an object or null
  std::string outer_column;     // the joined column of the enclosing table
  std::string embedded_column;  // the joined column of the embedded table
  checked_select select;
};

struct checked_order {
  const catalog::column* column = nullptr;
  bool descending = false;
  bool nulls_first = false;
};

struct checked_query {
  checked_select select;
  std::vector<checked_filter> filters;
  std::vector<std::vector<checked_filter>> or_groups;
  std::vector<checked_order> order;
  std::optional<std::int64_t> limit;
  std::optional<std::int64_t> offset;
  std::vector<const catalog::column*> on_conflict;
  std::vector<const catalog::column*> columns;
  // The request filters the table's clinic column with eq or in (no current-clinic narrowing).
  bool names_clinic = false;

  bool has_filters() const { return !filters.empty() || !or_groups.empty(); }
};

}  // namespace veltrano::rest
