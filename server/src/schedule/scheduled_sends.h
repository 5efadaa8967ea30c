#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "core/result.h"
#include "core/settings.h"
#include "functions/service.h"

namespace veltrano::schedule {

// When the scheduled sends go out, in the clinics' local time (minutes after midnight).
struct send_times {
  int reminder = 10 * 60;      // appointment_reminder, the day before
  int same_day_lead = 2 * 60;  // appointment_reminder_today, this long before the start
  int daily_summary = 8 * 60;  // doctor_daily_summary
  int report = 9 * 60;         // weekly_report on Mondays, monthly_report on the 1st
};

// The times from the settings ("HH:MM"), or the message naming the bad one.
core::result<send_times> read_send_times(const core::settings& s);

// What one sweep did.
struct sweep_result {
  int sent = 0;
  int failed = 0;
  int stale = 0;
};

// Sends every occurrence that is due at `now_ms` and still of use, each once: it is claimed
// pending under its unique key in the transaction that decides to send it, and settled once
// the provider answers. A claim left pending by a crash or a failed delivery is sent by a later
// sweep while still of use (a crash between the provider taking a message and its settling can
// repeat that one message). Occurrences missed for too long are claimed as stale and logged.
core::result<sweep_result> run_due_sends(functions::service& svc, const send_times& times,
                                         std::int64_t now_ms);

// Runs the sweep on the server's own clock every `interval`, on a thread of its own, until
// destroyed.
class send_timer {
 public:
  send_timer(functions::service& svc, send_times times, std::function<std::int64_t()> now_ms,
             std::chrono::milliseconds interval);
  ~send_timer();
  send_timer(const send_timer&) = delete;
  send_timer& operator=(const send_timer&) = delete;

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace veltrano::schedule
