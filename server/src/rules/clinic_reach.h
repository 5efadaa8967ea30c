#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "catalog/catalog.h"
#include "rules/row_rules.h"
#include "rules/scope.h"

namespace veltrano::rules {

// The clinics whose rows `op` may reach in a table filed by clinic (clinic, root_clinic and
// service kinds): every visible clinic, or for a read that names no clinic the current clinic
// (and its root for root-filed tables).
std::vector<std::string> reachable_clinics(const catalog::table& t, operation op, const scope& s,
                                           bool names_clinic);

// Whether a written row may be filed under `clinic_id` in `t`.
bool clinic_writable(const catalog::table& t, const scope& s, std::string_view clinic_id);

}  // namespace veltrano::rules
