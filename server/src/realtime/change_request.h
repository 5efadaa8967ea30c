#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "catalog/catalog.h"
#include "core/result.h"
#include "rules/scope.h"
#include "store/value.h"

namespace veltrano::realtime {

// One `col=eq.value` condition of a subscription.
struct change_filter {
  const catalog::column* column = nullptr;
  store::value value;  // normalised as the column stores it
};

// What one entry of a subscribe frame's `changes` asks for.
struct change_request {
  bool insert = false;
  bool update = false;
  bool remove = false;
  const catalog::table* table = nullptr;
  std::optional<change_filter> filter;
  // The filter names the table's clinic column: no narrowing to the current clinic.
  bool names_clinic = false;

  bool wants(std::string_view event) const;
};

// Checks one `{event, schema, table, filter}` entry: a known event, schema "public", a
// published table and at most one eq filter on a filterable column. A failure's message is
// what the error frame says.
core::result<change_request> parse_change_request(const nlohmann::json& entry,
                                                  const catalog::catalog& schema);

// May this scope subscribe to the entry? A filter on the clinic column must name a clinic
// the user can see; anonymous callers may subscribe to nothing.
core::status check_reach(const change_request& request, const rules::scope& s);

}  // namespace veltrano::realtime
