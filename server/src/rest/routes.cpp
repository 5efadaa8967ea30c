#include "rest/routes.h"

#include <memory>

#include "rest/rpc_endpoint.h"
#include "rest/table_endpoint.h"

namespace veltrano::rest {

void register_routes(http::router& router, service& svc) {
  auto tables = std::make_shared<table_endpoint>(svc);
  auto procedures = std::make_shared<rpc_endpoint>(svc);
  auto handle = [tables, procedures](const http::request& req) {
    constexpr std::string_view base = "/rest/v1/";
    std::string_view path = req.path;
    std::string_view rest = path.size() > base.size() ? path.substr(base.size()) : "";
    if (rest.substr(0, 4) == "rpc/") return procedures->handle(req, rest.substr(4));
    return tables->handle(req, rest);
  };
  // On the event loop: a read runs there (or moves to the pool when it is long), and a write
  // is queued for the database's one writer and answered once committed, holding no thread.
  router.add("/rest/v1", handle, http::router::default_body_limit, http::placement::loop);
  // Procedures may hash a password, send a code or build a report: on the blocking pool.
  router.add("/rest/v1/rpc", handle, http::router::default_body_limit, http::placement::blocking);
}

}  // namespace veltrano::rest
