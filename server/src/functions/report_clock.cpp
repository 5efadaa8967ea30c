/*
 * Words a stopped report's answer: a fixed 503 error for builders to pass up, and a refusal chosen
 * by whether the client left or the read budget ran out.
 */
#include "functions/report_clock.h"

namespace veltrano::functions {

core::error report_clock::stop_error() {
  return {503, "57014", "The report was stopped."};
}

std::optional<function_answer> report_clock::refusal() const {
  switch (why()) {
    case stop::gone:
      return fail(503, "The report was stopped: its client has gone.");
    case stop::budget:
      return fail(503,
                  "The report took longer than the server allows. Choose a shorter range and try "
                  "again.");
    case stop::none:
      break;
  }
  return std::nullopt;
}

}  // namespace veltrano::functions
