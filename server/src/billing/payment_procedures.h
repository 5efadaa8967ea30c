#pragma once

#include "rest/rpc_registry.h"

namespace veltrano::billing {

// Adds record_invoice_payment and remove_invoice_payment: each one write transaction that
// reads the invoice's stored rows, changes the payments and rewrites paid_amount and status
// from them, so two screens can never pay one balance twice or undo each other's payment.
void register_payment_procedures(rest::rpc_registry& registry);

}  // namespace veltrano::billing
