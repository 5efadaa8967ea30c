#include "functions/report_clock.h"

#include <sqlite3.h>

namespace veltrano::functions {
namespace {

int ask_clock(void* clock) {
  return static_cast<report_clock*>(clock)->stopped() ? 1 : 0;
}

}  // namespace

report_clock::report_clock(std::chrono::steady_clock::time_point deadline,
                           const std::atomic<bool>* gone, time_source now)
    : deadline_(deadline), gone_(gone), now_(std::move(now)) {}

bool report_clock::stopped() {
  if (gone_stop_ || budget_stop_) return true;
  const bool late = now_() >= deadline_;
  if (gone_ && gone_->load(std::memory_order_relaxed))
    gone_stop_ = true;
  else
    budget_stop_ = late;
  return gone_stop_ || budget_stop_;
}

core::error report_clock::stop_error() {
  return {503, "57014", "The report was stopped."};
}

std::optional<function_answer> report_clock::refusal() const {
  if (gone_stop_) return fail(503, "The report was stopped: its client has gone.");
  if (budget_stop_)
    return fail(503,
                "The report took longer than the server allows. Choose a shorter range and try "
                "again.");
  return std::nullopt;
}

statement_watch::statement_watch(store::connection& conn, report_clock& clock) : conn_(conn) {
  sqlite3_progress_handler(conn_.raw(), 10'000, &ask_clock, &clock);
}

statement_watch::~statement_watch() {
  sqlite3_progress_handler(conn_.raw(), 0, nullptr, nullptr);
}

}  // namespace veltrano::functions
