#include "rest/rpc_registry.h"

namespace veltrano::rest {

void rpc_registry::add(std::string name, rpc_function fn, bool anonymous_ok, rpc_access access) {
  entries_[std::move(name)] = entry{std::move(fn), anonymous_ok, access};
}

const rpc_registry::entry* rpc_registry::find(std::string_view name) const {
  auto it = entries_.find(name);
  return it == entries_.end() ? nullptr : &it->second;
}

}  // namespace veltrano::rest
