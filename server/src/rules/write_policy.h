#pragma once

#include "catalog/catalog.h"
#include "rules/row_rules.h"

namespace veltrano::rules {

// Whether clients may insert, update or delete rows of `t` at all (each table's written
// rules; row-level privilege rules come on top).
bool client_may(const catalog::table& t, operation op);

}  // namespace veltrano::rules
