#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "catalog/catalog.h"
#include "core/result.h"
#include "rest/change_sink.h"
#include "rules/scope.h"
#include "store/connection.h"

namespace veltrano::rest {

// What a procedure runs with: the connection (the writer inside a transaction, or a reader, as
// the procedure was registered), the caller's scope (empty when anonymous), the peer address
// for per-client limits, the schema, and the sink for changes of published tables (call it
// through conn.on_commit so it fires only after the commit).
struct rpc_context {
  store::connection& conn;
  const rules::scope& scope;
  std::string_view client_address;
  const catalog::catalog& schema;
  change_sink& changes;
};

using rpc_function =
    std::function<core::result<nlohmann::json>(rpc_context&, const nlohmann::json& args)>;

enum class rpc_access { read, write };

// The procedures behind POST /rest/v1/rpc/{name}. Filled at start-up, before the server takes
// requests; lookups afterwards are read-only and safe from every thread.
class rpc_registry {
 public:
  struct entry {
    rpc_function fn;
    bool anonymous_ok = false;
    rpc_access access = rpc_access::write;
  };

  // `anonymous_ok`: callable with the anonymous key alone. A write procedure runs inside one
  // write transaction, committed when it answers a value and rolled back on an error. A read
  // procedure's statements are stopped once the read budget is spent or its client has gone,
  // and the call answers 57014 whatever the procedure made of it.
  void add(std::string name, rpc_function fn, bool anonymous_ok,
           rpc_access access = rpc_access::write);
  const entry* find(std::string_view name) const;
  // Every registered name, sorted (for tools that call each procedure in turn).
  std::vector<std::string> names() const;

 private:
  struct name_hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept {
      return std::hash<std::string_view>{}(s);
    }
  };
  std::unordered_map<std::string, entry, name_hash, std::equal_to<>> entries_;
};

}  // namespace veltrano::rest
