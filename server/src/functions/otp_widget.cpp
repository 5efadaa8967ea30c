/*
 * Serves a browser script and answers its two calls. send turns the phone into its WhatsApp form,
 * checks the rate limits in a write transaction and then asks the provider for a code, whose
 * request id goes back to the page. verify charges the client's limit first and then hands the
 * number, code and optional request id to the provider. The phone is normalised the same way in
 * both, so a number typed differently still finds its code.
 */
#include "functions/otp_widget.h"

#include "functions/phone_number.h"
#include "limits/rate_limiter.h"
#include "rules/row_fields.h"

namespace veltrano::functions {
namespace {

// Widget answers carry {type, message} as the web client reads them, and `error` like every
// function answer.
function_answer widget_error(int status, const std::string& message) {
  return {status, {{"type", "error"}, {"message", message}, {"error", message}}};
}

// The address base is read while the script runs, because document.currentScript is null later,
// inside callbacks; without a src it falls back to '/otp/'. An answer that is not JSON counts as
// an empty object, so the HTTP status still decides between success and failure. sendOtp clears
// the old request id before posting, and verifyOtp uses the last one unless its caller passes
// another.
constexpr std::string_view widget_script = R"js((function () {
  'use strict';
  var current = document.currentScript;
  var base = current && current.src ? new URL('.', current.src).href : '/otp/';
  var state = { identifier: null, requestId: null };

  function post(path, body) {
    return fetch(base + path, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify(body),
    }).then(function (response) {
      return response.json().then(
        function (data) { return { ok: response.ok, data: data || {} }; },
        function () { return { ok: response.ok, data: {} }; }
      );
    });
  }

  function settle(request, success, failure) {
    request.then(
      function (answer) {
        if (answer.ok) {
          if (typeof success === 'function') success(answer.data);
        } else if (typeof failure === 'function') {
          failure({ type: 'error', message: answer.data.message || 'The request failed.' });
        }
      },
      function (err) {
        if (typeof failure === 'function') {
          failure({ type: 'error', message: (err && err.message) || 'The request failed.' });
        }
      }
    );
  }

  window.initSendOTP = function () {
    window.sendOtp = function (identifier, success, failure) {
      state.identifier = String(identifier);
      state.requestId = null;
      settle(
        post('send', { identifier: state.identifier }).then(function (answer) {
          if (answer.ok) state.requestId = answer.data.request_id || null;
          return answer;
        }),
        success,
        failure
      );
    };
    window.verifyOtp = function (code, success, failure, requestId) {
      if (!state.identifier) {
        if (typeof failure === 'function') failure({ type: 'error', message: 'Send a code first.' });
        return;
      }
      settle(
        post('verify', {
          identifier: state.identifier,
          code: String(code),
          request_id: requestId || state.requestId,
        }),
        success,
        failure
      );
    };
  };
})();
)js";

}  // namespace

std::string_view otp_widget::script() {
  return widget_script;
}

function_answer otp_widget::send(service& svc, const call& c) {
  auto identifier = whatsapp_number(rules::field_text(c.body, "identifier").value_or(""));
  if (!identifier) return widget_error(400, "Invalid phone number.");
  const auto& lim = svc.limits();
  std::int64_t now = svc.now();
  // The first two rules share the phone's key and differ in window: 60 seconds and 3600.
  const std::vector<limits::rate_rule> limits = {
      {"otp:send:phone:" + *identifier, lim.otp_send_per_identifier_minute, 60},
      {"otp:send:phone:" + *identifier, lim.otp_send_per_identifier_hour, 3600},
      {"otp:send:client:" + c.client_address, lim.otp_send_per_client_hour, 3600}};
  auto room = svc.db().write([&](store::connection& conn) -> core::result<bool> {
    auto r = limits::rate_limiter::has_room(conn, limits, now * 1000);
    if (!r || !*r) return r;
    // One send is one event per key: limits[1] has the key of limits[0], so it is left out here.
    if (auto s = limits::rate_limiter::record(conn, {limits[0], limits[2]}, now * 1000); !s)
      return std::move(s).err();
    return true;
  });
  if (!room) return widget_error(room.err().http_status, room.err().message);
  if (!*room) return widget_error(429, "Please wait a minute before asking for a new code.");

  // Sent after the transaction, so the database is not held during the provider's call; a failed
  // send has still used up its place in the limits.
  auto sent = svc.otp().send(*identifier);
  if (!sent) return widget_error(sent.err().http_status, "Could not send the code.");
  return ok_answer({{"type", "success"}, {"message", *sent}, {"request_id", *sent}});
}

function_answer otp_widget::verify(service& svc, const call& c) {
  // Charged before the body is read, so malformed requests count too.
  auto room = svc.db().write([&](store::connection& conn) {
    return limits::rate_limiter::take(
        conn,
        {{"otp:verify:client:" + c.client_address, svc.limits().otp_verify_per_client_hour, 3600}},
        svc.now() * 1000);
  });
  if (!room) return widget_error(room.err().http_status, room.err().message);
  if (!*room) return widget_error(429, "Too many attempts. Please try again later.");

  auto identifier = whatsapp_number(rules::field_text(c.body, "identifier").value_or(""));
  std::string code = rules::field_text(c.body, "code").value_or("");
  auto request_id = rules::field_text(c.body, "request_id");
  std::optional<std::string_view> request;
  // An empty id counts as none given. The view points into request_id, which must outlive the
  // provider call.
  if (request_id && !request_id->empty()) request = *request_id;
  // A bad phone number and a wrong code get the same answer.
  if (!identifier || !svc.otp().verify(*identifier, code, request))
    return widget_error(400, "Incorrect or expired code.");
  return ok_answer({{"type", "success"}, {"message", "OTP verified"}});
}

}  // namespace veltrano::functions
