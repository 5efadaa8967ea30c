#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace veltrano::rest {

// The parsed form of a /rest/v1/{table} query string, before any name is checked.

enum class filter_op { eq, neq, gt, gte, lt, lte, like, ilike, in, is };

struct filter {
  std::string column;
  filter_op op = filter_op::eq;
  bool negated = false;
  std::string value;                // every op but `in`; for `is`: "null", "true" or "false"
  std::vector<std::string> values;  // `in` only
};

struct select_item {
  enum class kind { star, column, embed };
  kind k = kind::column;
  std::string name;                   // column or related table
  std::string alias;                  // embed only; empty: the table's name
  std::vector<select_item> children;  // embed only
};

struct order_term {
  std::string column;
  bool descending = false;
  std::optional<bool> nulls_first;  // unset: nulls last ascending, first descending
};

struct query_tree {
  std::vector<select_item> select;             // empty: `*`
  std::vector<filter> filters;                 // all must hold
  std::vector<std::vector<filter>> or_groups;  // each group: at least one must hold
  std::vector<order_term> order;
  std::optional<std::int64_t> limit;
  std::optional<std::int64_t> offset;
  std::vector<std::string> on_conflict;
  std::vector<std::string> columns;
};

}  // namespace veltrano::rest
