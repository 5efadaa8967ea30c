#include "catalog/catalog.h"

namespace veltrano::catalog {

const column* table::find(std::string_view column_name) const {
  for (const auto& c : columns)
    if (c.name == column_name) return &c;
  return nullptr;
}

core::result<catalog> catalog::load(store::connection&) {
  return core::internal("catalog::load is not built yet");
}

const table* catalog::find(std::string_view name) const {
  auto it = index_.find(name);
  return it == index_.end() ? nullptr : &tables_[it->second];
}

}  // namespace veltrano::catalog
