#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "rules/scope.h"
#include "store/connection.h"
#include "store/value.h"

namespace veltrano::rules {

// The given columns of row `id` of `table` when the scope may write that row (its row rule,
// unnarrowed); nullopt when there is no such row or it lies outside the scope.
core::result<std::optional<std::vector<store::value>>> writable_row(
    store::connection& conn, const scope& s, std::string_view table, std::string_view id,
    const std::vector<std::string>& columns);

// A row a write names by id: its table and id.
struct row_ref {
  std::string_view table;
  std::string id;
};

// Whether the scope may write every row of `refs` (row rules unnarrowed), asked in one query.
core::result<bool> all_writable(store::connection& conn, const scope& s,
                                const std::vector<row_ref>& refs);

}  // namespace veltrano::rules
