/*
 * Maps request paths to the callable functions and turns what they return into JSON responses. A
 * name under /functions/v1/ is looked up first; run() then checks the method, read_call() builds
 * the call from the token and body, and the function runs last, so the first step that fails
 * supplies the answer. The /otp send and verify paths go through the same run(), while the widget
 * script is answered directly as text. Both route handlers hold the service by reference.
 */
#include "functions/routes.h"

#include <string_view>
#include <variant>

#include "core/bounded_json.h"
#include "functions/otp_widget.h"
#include "functions/report_functions.h"
#include "functions/signup_codes.h"
#include "functions/staff_accounts.h"
#include "functions/verification_email.h"
#include "functions/whatsapp_message_function.h"

namespace veltrano::functions {
namespace {

// 256 KiB for a function's body; the /otp routes register 16 KiB instead.
constexpr std::size_t body_limit = 256 * 1024;

http::response answer(const function_answer& a) {
  return http::response::json(a.status, a.body);
}

// The call as a function sees it, or the answer that refuses it: the body must be a JSON
// object, and a bearer token, when sent, must be valid.
std::variant<call, function_answer> read_call(service& svc, const http::request& req) {
  call c;
  c.client_address = req.client_address;
  c.arrived = req.arrived;
  c.gone = req.gone;
  // Without a token `who` stays empty and the call goes on as anonymous; a function that needs a
  // caller refuses it itself, as staff_accounts::manage does.
  if (auto token = req.bearer_token()) {
    auto who = svc.verifier().verify(*token);
    if (!who) return fail(401, "Invalid or expired token.");
    c.who = *who;
  }
  // An empty body keeps the call's default of an empty object, so functions can look fields up
  // without a null check. A body of [1] parses, yet is refused with 400.
  if (!req.body.empty()) {
    auto parsed = core::parse_json(req.body, "The body must be a JSON object.");
    if (!parsed.ok()) return fail(400, parsed.err().message);
    nlohmann::json body = std::move(parsed).value();
    if (!body.is_object()) return fail(400, "The body must be a JSON object.");
    c.body = std::move(body);
  }
  return c;
}

using function = function_answer (*)(service&, const call&);

function find_function(std::string_view name) {
  if (name == "send-whatsapp-message") return send_whatsapp_message;
  if (name == "send-signup-otp") return signup_codes::send;
  if (name == "verify-signup-otp") return signup_codes::verify;
  if (name == "send-verification-email") return send_verification_email;
  if (name == "manage-staff") return staff_accounts::manage;
  // generate_report is overloaded; the return type picks the two-argument form.
  if (name == "generate-report") return generate_report;
  if (name == "send-custom-report") return send_custom_report;
  return nullptr;
}

// The method is checked before the token and body, so a GET with an expired token gets 405, not
// 401.
http::response run(service& svc, const http::request& req, function fn) {
  if (req.method != "POST") return answer(fail(405, "Use POST."));
  auto c = read_call(svc, req);
  if (auto* refused = std::get_if<function_answer>(&c)) return answer(*refused);
  return answer(fn(svc, std::get<call>(c)));
}

}  // namespace

void register_routes(http::router& router, service& svc) {
  router.add(
      "/functions/v1",
      [&svc](const http::request& req) {
        constexpr std::string_view prefix = "/functions/v1/";
        std::string_view path = req.path;
        function fn = nullptr;
        // The prefix test must come first: "/functions/v1" has 13 characters, and substr(14) on it
        // would throw.
        if (path.substr(0, prefix.size()) == prefix) fn = find_function(path.substr(prefix.size()));
        if (fn == nullptr) return answer(fail(404, "Function not found."));
        return run(svc, req, fn);
      },
      // Mail, WhatsApp and reports wait on the network or run long: never on an event loop.
      body_limit, http::placement::blocking);

  router.add(
      "/otp",
      [&svc](const http::request& req) {
        if (req.path == "/otp/otp-provider.js") {
          if (req.method != "GET" && req.method != "HEAD") return answer(fail(405, "Use GET."));
          auto r = http::response::text(200, std::string(otp_widget::script()),
                                        "text/javascript; charset=utf-8");
          // With no-cache a browser may keep the script but must revalidate it before each reuse.
          r.headers.set("Cache-Control", "no-cache");
          r.headers.set("X-Content-Type-Options", "nosniff");
          return r;
        }
        if (req.path == "/otp/send") return run(svc, req, otp_widget::send);
        if (req.path == "/otp/verify") return run(svc, req, otp_widget::verify);
        return answer(fail(404, "Not found."));
      },
      16 * 1024, http::placement::blocking);
}

}  // namespace veltrano::functions
