/*
 * Answers one procedure call, turning the outcome into a JSON response. Method, name, token,
 * anonymous access and body are checked in that order, so a call refused by them never reaches the
 * database. What remains runs in one callback, on the writer or a reader as the procedure was
 * registered, and resolves the caller's scope before the procedure itself.
 */
#include "rest/rpc_endpoint.h"

#include <nlohmann/json.hpp>

#include "core/bounded_json.h"
#include "core/call_clock.h"
#include "rest/request_auth.h"
#include "rules/scope.h"
#include "store/statement_watch.h"

namespace veltrano::rest {
namespace {

core::error stopped_read(core::call_clock::stop why) {
  if (why == core::call_clock::stop::gone)
    return {503, "57014", "The read was stopped: its client has gone."};
  return {503, "57014", "The read took longer than the server allows. Ask for less at a time."};
}

}  // namespace

http::response rpc_endpoint::handle(const http::request& req, std::string_view name) const {
  if (req.method != "POST") {
    core::error e{405, "PGRST117", "Procedures are called with POST."};
    return http::response::from_error(e);
  }
  const rpc_registry::entry* proc = svc_.procedures.find(name);
  if (!proc) {
    core::error e{404, "PGRST202", "Could not find the function public." + std::string(name) + "."};
    return http::response::from_error(e);
  }
  // A token that fails is refused even where anonymous callers are welcome; absent claims are
  // refused only where they are not.
  auto claims = request_claims(req, svc_.tokens);
  if (!claims.ok()) return http::response::from_error(claims.err());
  if (!*claims && !proc->anonymous_ok) return http::response::from_error(core::unauthorized());
  nlohmann::json args = nlohmann::json::object();
  // An empty or blank body leaves args as {}, while a body such as [1] parses but is refused
  // below.
  if (req.body.find_first_not_of(" \t\r\n") != std::string::npos) {
    auto parsed = core::parse_json(req.body, "The body must be a JSON object of named arguments.");
    if (!parsed.ok()) return http::response::from_error(parsed.err());
    args = std::move(parsed).value();
    if (!args.is_object()) {
      return http::response::from_error(
          core::bad_request("The body must be a JSON object of named arguments.", "PGRST102"));
    }
  }
  auto call = [&](store::connection& conn) -> core::result<nlohmann::json> {
    auto scope = rules::resolve_scope(conn, svc_.schema, *claims);
    if (!scope.ok()) return std::move(scope).err();
    rpc_context ctx{conn, *scope, req.client_address, svc_.schema, svc_.changes};
    if (proc->access == rpc_access::write) return proc->fn(ctx, args);
    // A read's statements stop once its budget is spent or its client has gone, whichever
    // procedure it is: work for an answer nobody waits for would hold the clinic's share.
    core::call_clock clock(req.arrived + svc_.read_budget, req.gone.get());
    // Time counts from the request's arrival: with a 30 s budget, a call that waited 4 s has 26 s
    // left.
    const store::statement_watch watch(conn, clock);
    auto answer = proc->fn(ctx, args);
    // Asked before the answer is used, since a procedure may have made a partial value out of a
    // stopped statement.
    if (clock.why() != core::call_clock::stop::none) return stopped_read(clock.why());
    return answer;
  };
  auto result = proc->access == rpc_access::write ? svc_.db.write(call) : svc_.db.read(call);
  if (!result.ok()) return http::response::from_error(result.err());
  return http::response::json(200, *result);
}

}  // namespace veltrano::rest
