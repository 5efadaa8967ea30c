#pragma once

#include "functions/service.h"
#include "http/router.h"

namespace veltrano::functions {

// Answers POST /functions/v1/{name} for "send-whatsapp-message", "send-signup-otp",
// "verify-signup-otp", "send-verification-email" and "manage-staff"; and the one-time-password
// stand-in: GET /otp/otp-provider.js, POST /otp/send, POST /otp/verify. Each function checks
// its caller itself (bearer token, rate limits); the apikey header is not needed, since the
// staff dialogs and the widget script reach these without it. `svc` must outlive the router.
void register_routes(http::router& router, service& svc);

}  // namespace veltrano::functions
