#pragma once

#include <string_view>

#include "functions/function_answer.h"
#include "functions/service.h"

namespace veltrano::functions {

// The local stand-in of the one-time-password widget: the script the web client loads, and
// the two calls it makes.
class otp_widget {
 public:
  // The widget script: defines initSendOTP, which exposes sendOtp and verifyOtp. They post to
  // the "send" and "verify" addresses beside the script's own.
  static std::string_view script();

  // {identifier}: sends a code to the phone ("91" + 10 digits, or 10 digits) through the
  // provider. {type: "success", message: request id, request_id}; limited per phone and
  // per client.
  static function_answer send(service& svc, const call& c);
  // {identifier, code, request_id?}: {type: "success", message: "OTP verified"} when the
  // provider confirms the code, else 400 {type: "error", message, error}.
  static function_answer verify(service& svc, const call& c);
};

}  // namespace veltrano::functions
