#pragma once

#include "rest/rpc_registry.h"

namespace veltrano::rpc {

// The month view's days: for each day of a range, how many of the current clinic's
// appointments the doctor filter shows and the first few of them with what a card draws
// (server/PROTOCOL.md, `calendar_days`), so the view reads what it draws, not every row.
void register_calendar_days(rest::rpc_registry& registry);

}  // namespace veltrano::rpc
