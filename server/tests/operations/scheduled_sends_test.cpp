#include "schedule/scheduled_sends.h"

#include <gtest/gtest.h>

#include <map>

#include "functions/clinic_zone.h"
#include "functions/otp_stand_in.h"
#include "security/clinic_world.h"

namespace veltrano::schedule {
namespace {

constexpr std::int64_t minute = 60'000;
constexpr std::int64_t hour = 60 * minute;

class ScheduledSendsTest : public testing::clinic_world {
 protected:
  void SetUp() override {
    clinic_world::SetUp();
    ASSERT_TRUE(functions::use_clinic_zone("Asia/Kolkata").ok());
    otp_ = std::make_unique<functions::otp_stand_in>(whatsapp_, "key",
                                                     functions::otp_stand_in::options{});
    restart();
    patient_ = insert(
        "INSERT INTO patients (clinic_id, name, phone) VALUES (?, 'Asha', '9876543210') "
        "RETURNING id",
        {clinic("A")});
  }

  // A new service over the same database, as after a server restart.
  void restart() {
    svc_ = std::make_unique<functions::service>(db(), schema(), verifier_, mail_, whatsapp_, *otp_,
                                                "key", functions::service::options{});
  }

  // Local midnight of 10 June 2025 (a Tuesday) in India, plus `offset` ms.
  static std::int64_t tuesday(std::int64_t offset = 0) {
    return functions::local_instant_ms(*functions::parse_day_text("2025-06-10"), 0) + offset;
  }

  std::string appointment(const std::string& date, const std::string& time,
                          const std::string& status = "pending",
                          const std::string& created = "2025-06-01T00:00:00.000Z") {
    return insert(
        "INSERT INTO appointments (clinic_id, patient_id, date, time, status, created_at) VALUES "
        "(?, ?, ?, ?, ?, ?) RETURNING id",
        {clinic("A"), patient_, date, time, status, created});
  }

  sweep_result sweep(std::int64_t at) {
    auto r = run_due_sends(*svc_, send_times{}, at);
    EXPECT_TRUE(r.ok()) << r.err().message;
    return r.ok() ? *r : sweep_result{};
  }

  std::map<std::string, int> sent_by_event() {
    std::map<std::string, int> out;
    for (const auto& m : whatsapp_.sent) out[m.template_name] += 1;
    return out;
  }

  testing::recording_mailer mail_;
  testing::recording_whatsapp whatsapp_;
  auth::token_verifier verifier_{"secret-secret-secret-secret-secret"};
  std::unique_ptr<functions::otp_stand_in> otp_;
  std::unique_ptr<functions::service> svc_;
  std::string patient_;
};

TEST_F(ScheduledSendsTest, OverAFakeDayEachOccurrenceGoesOnceAndARestartRepeatsNothing) {
  appointment("2025-06-11", "11:00");
  appointment("2025-06-10", "15:00", "confirmed");
  appointment("2025-06-10", "16:00", "cancelled");
  appointment("2025-06-10", "", "pending");  // no time: no 2-hour reminder
  exec("INSERT INTO doctors (clinic_id, name, phone) VALUES (?, 'Dr Rao', '9811111111')",
       {clinic("A")});
  for (std::int64_t t = tuesday(); t < tuesday(24 * hour); t += 10 * minute) {
    sweep(t);
    if (t == tuesday(12 * hour)) restart();
  }
  EXPECT_EQ(sent_by_event(), (std::map<std::string, int>{{"appointment_reminder", 1},
                                                         {"appointment_reminder_today", 1},
                                                         {"doctor_daily_summary", 1},
                                                         // Monday's, still within its 24 hours
                                                         {"weekly_report", 2}}));
  EXPECT_EQ(count("message_logs"), 5);
  for (const auto& m : whatsapp_.sent)
    if (m.template_name == "appointment_reminder") {
      EXPECT_EQ(m.to, "919876543210");
      EXPECT_EQ(m.variables["date"], "2025-06-11");
      EXPECT_EQ(m.variables["clinic_name"], "Bright Teeth");
    }
  restart();
  EXPECT_EQ(sweep(tuesday(23 * hour)).sent, 0);
}

TEST_F(ScheduledSendsTest, AThreeHourOutageOverTheReminderTimeSendsThemOnceLate) {
  appointment("2025-06-11", "11:00");
  appointment("2025-06-11", "12:00");
  sweep(tuesday(9 * hour));
  EXPECT_EQ(sent_by_event()["appointment_reminder"], 0);
  restart();
  EXPECT_EQ(sweep(tuesday(12 * hour)).sent, 2);
  EXPECT_EQ(sweep(tuesday(12 * hour + 10 * minute)).sent, 0);
  EXPECT_EQ(sent_by_event()["appointment_reminder"], 2);
}

TEST_F(ScheduledSendsTest, ATwoDayOutageSendsNothingStale) {
  appointment("2025-06-11", "11:00");
  appointment("2025-06-12", "09:00");
  sweep(tuesday(9 * hour));  // before any reminder time
  restart();
  // Thursday 10:30: Wednesday's reminders and the same-day ones are past their use.
  const auto r = sweep(tuesday(2 * 24 * hour + 10 * hour + 30 * minute));
  EXPECT_EQ(sent_by_event()["appointment_reminder"], 0);
  EXPECT_EQ(sent_by_event()["appointment_reminder_today"], 0);
  EXPECT_GE(r.stale, 1);
}

TEST_F(ScheduledSendsTest, SwitchedOffEventsAndLateBookingsSendNothing) {
  appointment("2025-06-11", "11:00", "pending", "2025-06-10T06:00:00.000Z");  // 11:30 IST
  exec("INSERT INTO doctors (clinic_id, name, phone) VALUES (?, 'Dr Rao', '9811111111')",
       {clinic("A")});
  exec(
      "INSERT INTO notification_preferences (clinic_id, event_key, whatsapp_enabled) VALUES (?, "
      "'doctor_daily_summary', 0)",
      {clinic("A")});
  sweep(tuesday(8 * hour));
  sweep(tuesday(12 * hour));
  EXPECT_EQ(sent_by_event()["appointment_reminder"], 0);
  EXPECT_EQ(sent_by_event()["doctor_daily_summary"], 0);
}

TEST_F(ScheduledSendsTest, WeeklyAndMonthlyReportsGoWithinADayOfTheirTime) {
  // Sunday 1 June 2025 sends May's report; Monday 2 June the week of 26 May to 1 June. Clinics
  // A and B have phones.
  const auto day = [](const char* date) {
    return functions::local_instant_ms(*functions::parse_day_text(date), 0);
  };
  sweep(day("2025-06-01") + 8 * hour);
  EXPECT_TRUE(whatsapp_.sent.empty());
  sweep(day("2025-06-01") + 10 * hour);
  EXPECT_EQ(sent_by_event(), (std::map<std::string, int>{{"monthly_report", 2}}));
  EXPECT_EQ(whatsapp_.sent[0].variables["from_date"], "2025-05-01");
  EXPECT_EQ(whatsapp_.sent[0].variables["to_date"], "2025-05-31");
  whatsapp_.sent.clear();
  sweep(day("2025-06-03") + 9 * hour + 5 * minute);  // 24 hours and 5 minutes late: stale
  EXPECT_TRUE(whatsapp_.sent.empty());
}

}  // namespace
}  // namespace veltrano::schedule
