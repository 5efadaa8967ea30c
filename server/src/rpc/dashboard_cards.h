#pragma once

#include "rest/rpc_registry.h"

namespace veltrano::rpc {

// The dashboard's four cards for each of the periods the page offers, counted as its sheets
// count them (server/PROTOCOL.md, `dashboard_cards`), so the page reads four figures per
// period instead of every patient, appointment and invoice.
void register_dashboard_cards(rest::rpc_registry& registry);

}  // namespace veltrano::rpc
