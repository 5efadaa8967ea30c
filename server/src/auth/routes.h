#pragma once

#include "auth/service.h"
#include "http/router.h"

namespace veltrano::auth {

// Answers /auth/v1/...: POST signup, POST token?grant_type=password|refresh_token, GET and
// PUT user, POST logout, POST recover, GET verify. Bodies above 64 KiB are refused.
// `svc` must outlive the router.
void register_routes(http::router& router, service& svc);

}  // namespace veltrano::auth
