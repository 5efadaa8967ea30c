#pragma once

#include "functions/function_answer.h"
#include "functions/report_clock.h"
#include "functions/service.h"

namespace veltrano::functions {

// "generate-report": builds the CSV of one report kind over local days, stores it in the
// "reports" bucket at <clinic_id>/<report id>.csv and adds its generated_reports row.
function_answer generate_report(service& svc, const call& c);
// The same, its budget read from `now` (tests stop a report at a chosen moment with it).
function_answer generate_report(service& svc, const call& c, report_clock::time_source now);

// "send-custom-report": new patients, appointments and collections of a range, sent to the
// clinic's phone as custom_range_report.
function_answer send_custom_report(service& svc, const call& c);

}  // namespace veltrano::functions
