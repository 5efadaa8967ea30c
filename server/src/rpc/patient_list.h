#pragma once

#include "rest/rpc_registry.h"

namespace veltrano::rpc {

// The patient register of the caller's clinic read a page at a time: `patient_list_page` (the
// rows a tab, search and filters select, each with its place in the whole list and its visit
// figures at the caller's current clinic) and `patient_list_summary` (how many patients the
// clinic has, and the genders and treatments the filters offer). server/PROTOCOL.md, "Patient
// list".
core::result<nlohmann::json> patient_list_page(rest::rpc_context& ctx, const nlohmann::json& args);
core::result<nlohmann::json> patient_list_summary(rest::rpc_context& ctx,
                                                  const nlohmann::json& args);

// The read of a page's visit figures: ?1 the page's patient ids as a JSON array, ?2 the branch.
extern const char* const patient_visit_figures_sql;

void register_patient_list_procedures(rest::rpc_registry& registry);

}  // namespace veltrano::rpc
