#pragma once

#include "http/router.h"
#include "storage/service.h"

namespace veltrano::storage {

// /storage/v1: POST /object/{bucket}/{path} (upload), GET|HEAD /object/public/{bucket}/{path}
// (public read, which needs no apikey: pages load these addresses in <img src>),
// DELETE /object/{bucket} {prefixes}, POST /object/list/{bucket} {prefix, limit, offset}.
// Each bucket's upload route carries the bucket's size limit as its body limit.
void register_routes(http::router& routes, service& files);

}  // namespace veltrano::storage
