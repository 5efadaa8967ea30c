#pragma once

#include <string>
#include <string_view>

#include "catalog/catalog.h"
#include "core/error.h"
#include "rules/row_rules.h"

namespace veltrano::rules {

// The errors a refused write answers: 42501 (403) with a readable sentence, the table named
// in `details`.

core::error refused(const catalog::table& t, std::string message);
// A write naming a column clients may not write.
core::error refused_column(const catalog::table& t, std::string_view column);
// A table that takes no client writes of this kind.
core::error refused_operation(const catalog::table& t, operation op);

}  // namespace veltrano::rules
