#pragma once

#include <string_view>

#include "core/result.h"
#include "rest/rpc_registry.h"

namespace veltrano::billing {

// Tells the change sink, once the transaction commits, that an invoice's row changed through a
// procedure's own statements (its paid amount and status after a payment), as a table write
// tells it: screens on other devices that follow the clinic's money read it again.
core::status publish_invoice_update(rest::rpc_context& ctx, std::string_view invoice_id);

}  // namespace veltrano::billing
