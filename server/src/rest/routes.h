#pragma once

#include "http/router.h"
#include "rest/service.h"

namespace veltrano::rest {

// Registers /rest/v1/{table} and /rest/v1/rpc/{name}. `svc` must outlive the router.
void register_routes(http::router& router, service& svc);

}  // namespace veltrano::rest
