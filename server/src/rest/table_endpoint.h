#pragma once

#include <string_view>

#include "http/message.h"
#include "rest/read_costs.h"
#include "rest/service.h"

namespace veltrano::rest {

// GET, HEAD, POST, PATCH and DELETE on /rest/v1/{table}: parse, check, authenticate, then read
// on a reader connection or write inside one write transaction.
class table_endpoint {
 public:
  explicit table_endpoint(service& svc) : svc_(svc) {}
  http::response handle(const http::request& req, std::string_view table) const;

 private:
  service& svc_;
  // Learnt from the reads themselves: a cache, whatever the endpoint is asked.
  mutable read_costs costs_;
};

}  // namespace veltrano::rest
