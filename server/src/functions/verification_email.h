#pragma once

#include "functions/function_answer.h"
#include "functions/service.h"

namespace veltrano::functions {

// "send-verification-email" {email, purpose: "recovery_email"}: for a signed-in member of a
// current clinic; stores a code (10 minutes, digest only) with its verification_codes row for
// that clinic and user, and mails it. {sent: true}.
function_answer send_verification_email(service& svc, const call& c);

}  // namespace veltrano::functions
