#pragma once

#include <string_view>

#include "catalog/catalog.h"
#include "rules/row_rules.h"

namespace veltrano::rules {

// Whether clients may insert, update or delete rows of `t` at all (each table's written
// rules; row-level privilege rules come on top).
bool client_may(const catalog::table& t, operation op);

// For a table that only its procedures write, the sentence that names them; else empty.
std::string_view written_by_procedure(std::string_view table);

}  // namespace veltrano::rules
