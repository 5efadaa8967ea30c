#pragma once

#include <string_view>
#include <vector>

#include "catalog/catalog.h"

namespace veltrano::catalog {

// What the database cannot say about a table: its row rule, the columns only the server
// writes ([server]) or stamps ([stamped]), the secret ones, and whether its changes are
// published. One entry per table of the schema, internal tables included.
struct table_rules {
  std::string_view name;
  rule_kind kind;
  std::string_view rule_column;   // clinic column, via column or self column
  std::string_view parent_table;  // via only
  bool published = false;
  std::vector<std::string_view> server_only = {};
  std::vector<std::string_view> stamped = {};
  std::vector<std::string_view> secret = {};
};

// Every table of the schema, in no particular order.
const std::vector<table_rules>& schema_table_rules();

}  // namespace veltrano::catalog
