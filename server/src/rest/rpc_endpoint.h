#pragma once

#include <string_view>

#include "http/message.h"
#include "rest/service.h"

namespace veltrano::rest {

// POST /rest/v1/rpc/{name}: the named procedure of the registry with the body's arguments.
class rpc_endpoint {
 public:
  explicit rpc_endpoint(service& svc) : svc_(svc) {}
  http::response handle(const http::request& req, std::string_view name) const;

 private:
  service& svc_;
};

}  // namespace veltrano::rest
