#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace veltrano::store {

// A bound parameter or a read cell: NULL, INTEGER, REAL or TEXT. Blobs are not used by the schema.
using value = std::variant<std::monostate, std::int64_t, double, std::string>;

// The rows a statement produced, column names in statement order.
struct rows {
  std::vector<std::string> columns;
  std::vector<std::vector<value>> data;
};

}  // namespace veltrano::store
