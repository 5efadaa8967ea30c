#pragma once

#include "functions/function_answer.h"
#include "functions/service.h"

namespace veltrano::functions {

// "send-whatsapp-message" {clinicId, eventKey, recipientPhone, variables}: for a signed-in,
// active member of the clinic or of one of its branches (anonymous callers only for the
// public booking page's events); {skipped: true} when the clinic switched the event off;
// otherwise sends the event's template, logs it in message_logs and answers
// {sent: true, log_id}; a provider failure is logged as failed and answers 502.
function_answer send_whatsapp_message(service& svc, const call& c);

}  // namespace veltrano::functions
