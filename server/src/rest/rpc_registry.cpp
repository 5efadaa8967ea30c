/*
 * Keeps procedures in a hash map by name, whose entries stay put as others are added, so a pointer
 * from find outlives later additions.
 */
#include "rest/rpc_registry.h"

#include <algorithm>

namespace veltrano::rest {

void rpc_registry::add(std::string name, rpc_function fn, bool anonymous_ok, rpc_access access) {
  // A name added again replaces its earlier entry.
  entries_[std::move(name)] = entry{std::move(fn), anonymous_ok, access};
}

const rpc_registry::entry* rpc_registry::find(std::string_view name) const {
  auto it = entries_.find(name);
  return it == entries_.end() ? nullptr : &it->second;
}

std::vector<std::string> rpc_registry::names() const {
  std::vector<std::string> out;
  out.reserve(entries_.size());
  for (const auto& [name, e] : entries_) out.push_back(name);
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace veltrano::rest
