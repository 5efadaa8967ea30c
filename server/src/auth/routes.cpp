/*
 * Serves the sign-in endpoints under /auth/v1 as a thin layer over the service. A request first
 * meets the address limits; then dispatch picks a handler by exact path and method, and the
 * handler reads its input from the JSON body, the query or the bearer token, calls the service and
 * turns the result into a response. Handlers stop at the first error. Errors and results alike
 * leave through answer, which sets the caching header. No state is kept here beyond a reference to
 * the service.
 */
#include "auth/routes.h"

#include <nlohmann/json.hpp>
#include <optional>

#include "core/bounded_json.h"

namespace veltrano::auth {
namespace {

constexpr std::size_t body_limit = 64 * 1024;

http::response answer(http::response r) {
  // Sessions and tokens must never sit in a shared cache.
  r.headers.set("Cache-Control", "no-store");
  return r;
}

http::response fail(const core::error& e) {
  http::response r = http::response::from_error(e);
  // The contains check must come before the read: on a const JSON object, operator[] with a
  // missing key is undefined. A number such as 90 is dumped as plain digits, which is what the
  // header takes.
  if (e.http_status == 429 && e.details.is_object() && e.details.contains("retry_after")) {
    r.headers.set("Retry-After", e.details["retry_after"].dump());
  }
  return answer(std::move(r));
}

http::response ok_json(const core::result<nlohmann::json>& r) {
  if (!r) return fail(r.err());
  return answer(http::response::json(200, *r));
}

core::error method_not_allowed() {
  return {405, "405", "Method not allowed."};
}

// The body as a JSON object; an empty body reads as {}.
core::result<nlohmann::json> body_object(const http::request& req) {
  if (req.body.empty()) return nlohmann::json::object();
  auto j = core::parse_json(req.body, "The request body must be a JSON object.");
  // The parser's message is kept, but status and code are set here so that bad syntax and a
  // non-object body look the same to clients.
  if (!j.ok()) return core::error{400, "bad_json", j.err().message};
  if (!j->is_object()) {
    return core::error{400, "bad_json", "The request body must be a JSON object."};
  }
  return j;
}

// A string field of the body; absent or null reads as empty, another type is refused.
core::result<std::string> text_field(const nlohmann::json& body, const char* name) {
  auto it = body.find(name);
  if (it == body.end() || it->is_null()) return std::string();
  if (!it->is_string()) {
    return core::error{400, "validation_failed", std::string("\"") + name + "\" must be a string."};
  }
  return it->get<std::string>();
}

// Yields the claims of the bearer token, or the error to answer with; handlers call it before they
// read the body.
core::result<claims> signed_in(const http::request& req, const service& svc) {
  auto token = req.bearer_token();
  if (!token) return core::unauthorized();
  return svc.verifier().verify(*token);
}

http::response sign_up(const http::request& req, service& svc) {
  auto body = body_object(req);
  if (!body) return fail(body.err());
  auto email = text_field(*body, "email");
  if (!email) return fail(email.err());
  auto password = text_field(*body, "password");
  if (!password) return fail(password.err());
  auto data = body->find("data");
  // An absent "data" is handed on as JSON null, and its type isn't checked here, unlike the text
  // fields.
  return ok_json(svc.sign_up(*email, *password, data == body->end() ? nullptr : *data));
}

http::response token(const http::request& req, service& svc) {
  auto body = body_object(req);
  if (!body) return fail(body.err());
  // The grant comes from the query, not the body. As the body is parsed first, malformed JSON
  // answers "bad_json" even when the grant is unsupported too.
  auto grant = req.query_param("grant_type").value_or("");
  if (grant == "password") {
    auto email = text_field(*body, "email");
    if (!email) return fail(email.err());
    auto password = text_field(*body, "password");
    if (!password) return fail(password.err());
    std::chrono::milliseconds hold{0};
    http::response r = ok_json(svc.sign_in(*email, *password, req.client_address, hold));
    // Copied after the sign-in call, and on refusals as well as successes, since ok_json sees only
    // the result and can't carry the hold over.
    r.hold = hold;
    return r;
  }
  if (grant == "refresh_token") {
    auto refresh = text_field(*body, "refresh_token");
    if (!refresh) return fail(refresh.err());
    return ok_json(svc.refresh(*refresh));
  }
  return fail(
      {400, "unsupported_grant_type", "grant_type must be \"password\" or \"refresh_token\"."});
}

http::response user(const http::request& req, service& svc) {
  auto who = signed_in(req, svc);
  if (!who) return fail(who.err());
  // The route table lets only GET and PUT through, so whatever passes this line is a PUT.
  if (req.method == "GET") return ok_json(svc.user(*who));
  auto body = body_object(req);
  if (!body) return fail(body.err());
  auto password = text_field(*body, "password");
  if (!password) return fail(password.err());
  // text_field returns an empty string for a missing field as well as for null, so presence is
  // checked separately. An explicit null gets past this and reaches the service as an empty
  // password.
  if (!body->contains("password")) {
    return fail({400, "validation_failed", "Nothing to update: give a new password."});
  }
  return ok_json(svc.change_password(*who, *password));
}

http::response logout(const http::request& req, service& svc) {
  auto who = signed_in(req, svc);
  if (!who) return fail(who.err());
  if (auto st = svc.sign_out(*who); !st) return fail(st.err());
  return answer(http::response::no_content(204));
}

http::response recover(const http::request& req, service& svc) {
  auto body = body_object(req);
  if (!body) return fail(body.err());
  auto email = text_field(*body, "email");
  if (!email) return fail(email.err());
  auto redirect_to = text_field(*body, "redirect_to");
  if (!redirect_to) return fail(redirect_to.err());
  if (auto st = svc.recover(*email, *redirect_to); !st) return fail(st.err());
  // Success answers an empty object, so the reply itself says nothing about the address.
  return answer(http::response::json(200, nlohmann::json::object()));
}

http::response verify(const http::request& req, service& svc) {
  auto location =
      svc.verify_link(req.query_param("token").value_or(""), req.query_param("type").value_or(""),
                      req.query_param("redirect_to").value_or(""));
  // Opened from a mail in the browser: a refusal also answers a page, never a raw error.
  http::response r = http::response::no_content(303);
  // Both outcomes use the same 303, and only the target differs. Missing query parameters reach
  // the service as empty strings.
  r.headers.set("Location", location ? *location : svc.failed_link_location(location.err()));
  return answer(std::move(r));
}

http::response dispatch(const http::request& req, service& svc) {
  constexpr std::string_view prefix = "/auth/v1";
  // Needs a path that begins with the prefix, as the router's mount point provides; substr would
  // throw on a shorter one. The bare prefix leaves an empty rest, which matches no route and ends
  // as 404.
  std::string_view rest = std::string_view(req.path).substr(prefix.size());
  struct route {
    std::string_view path;
    std::string_view method;
    std::string_view method2;
    http::response (*fn)(const http::request&, service&);
  };
  static constexpr route routes[] = {
      {"/signup", "POST", "", sign_up},  {"/token", "POST", "", token},
      {"/user", "GET", "PUT", user},     {"/logout", "POST", "", logout},
      {"/recover", "POST", "", recover}, {"/verify", "GET", "", verify},
  };
  for (const auto& r : routes) {
    if (rest != r.path) continue;
    // An empty method2 marks a route with a single method. A known path with the wrong method
    // answers 405, while an unknown path falls out of the loop to the 404.
    if (req.method != r.method && (r.method2.empty() || req.method != r.method2)) {
      return fail(method_not_allowed());
    }
    return r.fn(req, svc);
  }
  return fail(core::not_found("No such sign-in endpoint."));
}

// The calls counted against their client address's limits, if `req` is one.
std::optional<address_limits::kind> counted_kind(const http::request& req) {
  // Path, method and query are enough to tell the kind, so the body isn't parsed for a call that
  // may be refused. The paths repeat those in dispatch's table: a route renamed only there would
  // no longer be counted.
  if (req.method != "POST") return std::nullopt;
  if (req.path == "/auth/v1/signup") return address_limits::kind::sign_up;
  if (req.path != "/auth/v1/token") return std::nullopt;
  const auto grant = req.query_param("grant_type");
  if (grant == "password") return address_limits::kind::sign_in;
  if (grant == "refresh_token") return address_limits::kind::refresh;
  return std::nullopt;
}

}  // namespace

// Both lambdas hold `svc` by reference, so it must outlive the router.
void register_routes(http::router& router, service& svc) {
  // Password hashing and mailed links: on the blocking pool, never on an event loop. The
  // address limits are counted before, so a call past them waits for nothing.
  router.add(
      "/auth/v1", [&svc](const http::request& req) { return dispatch(req, svc); }, body_limit,
      http::placement::blocking,
      [&svc](const http::request& req) -> std::optional<http::response> {
        // Returning nullopt lets the request go on to dispatch; a response returned here is the
        // refusal. Calls that are no counted kind, such as logout or an unknown grant, pass
        // without using up any allowance.
        const auto kind = counted_kind(req);
        if (!kind) return std::nullopt;
        if (auto st = svc.admit(*kind, req.client_address); !st) return fail(st.err());
        return std::nullopt;
      });
}

}  // namespace veltrano::auth
