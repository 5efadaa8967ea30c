#pragma once

#include <string_view>

#include "core/result.h"
#include "rest/rpc_registry.h"

namespace veltrano::rest {

// Tells the change sink, once the transaction commits, that the row of `table` with this id
// changed through a procedure's own statements (a payment's invoice, a form signed on the
// patient's phone), as a table write tells it: screens that follow the table read it again.
// Nothing is told for a table that is not published, or a row that is gone.
core::status publish_update(rpc_context& ctx, std::string_view table, std::string_view id);

}  // namespace veltrano::rest
