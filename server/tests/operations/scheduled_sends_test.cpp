/*
 * Drives run_due_sends at hand-picked instants over a seeded clinic database and checks which
 * WhatsApp messages come out, how many, and that none is repeated. restart() replaces only the
 * service while the database and the recorder live on, so whatever a new service knows about
 * earlier sends comes from stored rows. Messages pass through interrupting_sender, which can throw
 * or return an error at a chosen send, before they are recorded. Instants are milliseconds built
 * from local dates, so the clinic zone is set before the first one is computed.
 */
#include "schedule/scheduled_sends.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <stdexcept>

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
    // A failed ASSERT leaves SetUp and gtest then skips the test body, so no test runs with a null
    // svc_.
    ASSERT_TRUE(functions::use_clinic_zone("Asia/Kolkata").ok());
    otp_ = std::make_unique<functions::otp_stand_in>(sender_, "key",
                                                     functions::otp_stand_in::options{});
    restart();
    patient_ = insert(
        "INSERT INTO patients (clinic_id, name, phone) VALUES (?, 'Asha', '9876543210') "
        "RETURNING id",
        {clinic("A")});
  }

  // A new service over the same database, as after a server restart.
  void restart() {
    // Takes *otp_, so otp_ has to exist before the first call.
    svc_ = std::make_unique<functions::service>(db(), schema(), verifier_, mail_, sender_, *otp_,
                                                "key", functions::service::options{});
  }

  // Local midnight of 10 June 2025 (a Tuesday) in India, plus `offset` ms.
  static std::int64_t tuesday(std::int64_t offset = 0) {
    // Counted in the clinic zone: tuesday(10 * hour + minute) is 10:01 in India, which is 04:31
    // UTC.
    return functions::local_instant_ms(*functions::parse_day_text("2025-06-10"), 0) + offset;
  }

  // The default creation time lies nine days before the Tuesday, so a booking counts as late only
  // when a test passes its own `created`.
  std::string appointment(const std::string& date, const std::string& time,
                          const std::string& status = "pending",
                          const std::string& created = "2025-06-01T00:00:00.000Z") {
    return insert(
        "INSERT INTO appointments (clinic_id, patient_id, date, time, status, created_at) VALUES "
        "(?, ?, ?, ?, ?, ?) RETURNING id",
        {clinic("A"), patient_, date, time, status, created});
  }

  // Uses EXPECT because gtest's ASSERT needs a void function. A sweep that returns an error fails
  // the test and yields an empty result, while an exception passes through to the caller.
  sweep_result sweep(std::int64_t at) {
    auto r = run_due_sends(*svc_, send_times{}, at);
    EXPECT_TRUE(r.ok()) << r.err().message;
    return r.ok() ? *r : sweep_result{};
  }

  // Counts everything recorded since the test began or since `sent` was last cleared. Indexing the
  // returned map with an event that was not sent gives 0.
  std::map<std::string, int> sent_by_event() {
    std::map<std::string, int> out;
    for (const auto& m : whatsapp_.sent) out[m.template_name] += 1;
    return out;
  }

  // Passes messages to `whatsapp_`; the test can make the n-th send from now crash the sweep
  // (as a kill would, before the provider takes it) or fail without the provider's answer.
  class interrupting_sender : public outbound::whatsapp_sender {
   public:
    explicit interrupting_sender(testing::recording_whatsapp& to) : to_(to) {}
    core::result<outbound::whatsapp_receipt> send(const outbound::whatsapp_message& m) override {
      // Counts down once per send: with crash_at = 121, 120 sends pass, the next brings it to 0
      // and throws, and at 0 the check is off again. Throwing before to_.send keeps the message
      // out of the recorder.
      if (crash_at > 0 && --crash_at == 0) throw std::runtime_error("killed");
      if (fail_at > 0 && --fail_at == 0) return core::error{500, "500", "not recorded"};
      return to_.send(m);
    }
    // Zero means no interruption; n means the n-th send from now.
    int crash_at = 0;
    int fail_at = 0;

   private:
    testing::recording_whatsapp& to_;
  };

  // `n` patients with their own phones, each with an appointment at 11:00 on `date`.
  void appointments_for_patients(int n, const std::string& date) {
    for (int i = 0; i < n; ++i) {
      // Each phone differs, which lets reminders_sent() tell a repeat from another patient's
      // reminder. The LL is there because 9000000000 does not fit a 32-bit int.
      const std::string id =
          insert("INSERT INTO patients (clinic_id, name, phone) VALUES (?, ?, ?) RETURNING id",
                 {clinic("A"), "P" + std::to_string(i), std::to_string(9000000000LL + i)});
      exec(
          "INSERT INTO appointments (clinic_id, patient_id, date, time, status, created_at) "
          "VALUES (?, ?, ?, '11:00', 'pending', '2025-06-01T00:00:00.000Z')",
          {clinic("A"), id, date});
    }
  }

  // How many of the day-before reminders went out, and whether any recipient got two.
  std::pair<std::size_t, bool> reminders_sent() {
    // A multiset keeps duplicates, so its size is the number of sends and a count above 1 shows a
    // repeat. This holds only while each patient has a single appointment.
    std::multiset<std::string> to;
    for (const auto& m : whatsapp_.sent)
      if (m.template_name == "appointment_reminder") to.insert(m.to);
    bool repeated = false;
    for (const auto& t : to) repeated = repeated || to.count(t) > 1;
    return {to.size(), repeated};
  }

  testing::recording_mailer mail_;
  // Declared before sender_, which binds to it, and svc_ comes after everything handed to it, so
  // the service is destroyed first.
  testing::recording_whatsapp whatsapp_;
  interrupting_sender sender_{whatsapp_};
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
  // 144 sweeps, from 00:00 to 23:50, far more often than anything falls due.
  for (std::int64_t t = tuesday(); t < tuesday(24 * hour); t += 10 * minute) {
    sweep(t);
    // Noon lies after the day-before reminder and before the 13:00 reminder of the 15:00 visit, so
    // the restart has sends on both sides.
    if (t == tuesday(12 * hour)) restart();
  }
  // Comparing the whole map also fails on an event that is not listed, such as one for the
  // cancelled visit.
  EXPECT_EQ(sent_by_event(), (std::map<std::string, int>{{"appointment_reminder", 1},
                                                         {"appointment_reminder_today", 1},
                                                         {"doctor_daily_summary", 1},
                                                         // Monday's, still within its 24 hours
                                                         {"weekly_report", 2}}));
  // One row per message: 1 + 1 + 1 + 2.
  EXPECT_EQ(count("message_logs"), 5);
  for (const auto& m : whatsapp_.sent)
    if (m.template_name == "appointment_reminder") {
      EXPECT_EQ(m.to, "919876543210");
      EXPECT_EQ(m.variables["date"], "2025-06-11");
      EXPECT_EQ(m.variables["clinic_name"], "Bright Teeth");
    }
  // 23:00 is earlier than the loop's last sweep at 23:50, so a clock that steps back must not
  // repeat anything either.
  restart();
  EXPECT_EQ(sweep(tuesday(23 * hour)).sent, 0);
}

TEST_F(ScheduledSendsTest, AThreeHourOutageOverTheReminderTimeSendsThemOnceLate) {
  appointment("2025-06-11", "11:00");
  appointment("2025-06-11", "12:00");
  sweep(tuesday(9 * hour));
  EXPECT_EQ(sent_by_event()["appointment_reminder"], 0);
  restart();
  // Exactly the two reminders: Monday's weekly report fell due at 09:00 and its 24 hours ended on
  // Tuesday at 09:00, so it cannot add to this count.
  EXPECT_EQ(sweep(tuesday(12 * hour)).sent, 2);
  EXPECT_EQ(sweep(tuesday(12 * hour + 10 * minute)).sent, 0);
  EXPECT_EQ(sent_by_event()["appointment_reminder"], 2);
}

// 250 reminders span two claimed batches; the sweep dies at the 121st send, inside the first.
TEST_F(ScheduledSendsTest, ASweepKilledMidwaySendsEveryReminderOnceAfterTheRestart) {
  appointments_for_patients(250, "2025-06-11");
  sender_.crash_at = 121;
  EXPECT_THROW((void)run_due_sends(*svc_, send_times{}, tuesday(10 * hour + minute)),
               std::runtime_error);
  // The 121st message threw before reaching the recorder, which leaves 120.
  EXPECT_EQ(reminders_sent(), std::make_pair(std::size_t{120}, false));
  restart();
  // 250 - 120: the new service must pick up the unsent rest of the claimed batch as well as the
  // reminders that were never claimed.
  EXPECT_EQ(sweep(tuesday(10 * hour + 2 * minute)).sent, 130);
  EXPECT_EQ(reminders_sent(), std::make_pair(std::size_t{250}, false));
  EXPECT_EQ(sweep(tuesday(10 * hour + 3 * minute)).sent, 0);
  // The interrupted send leaves no extra row behind.
  EXPECT_EQ(count("message_logs"), 250);
}

TEST_F(ScheduledSendsTest, AFailedDeliveryKeepsTheSweepGoingAndIsSentOnceByTheNext) {
  appointments_for_patients(5, "2025-06-11");
  // An error is returned here, not thrown: the second reminder fails and the three after it still
  // go, giving 4 sent and 1 failed.
  sender_.fail_at = 2;
  const auto first = sweep(tuesday(10 * hour + minute));
  EXPECT_EQ(first.sent, 4);
  EXPECT_EQ(first.failed, 1);
  EXPECT_EQ(sweep(tuesday(10 * hour + 2 * minute)).sent, 1);
  EXPECT_EQ(sweep(tuesday(10 * hour + 3 * minute)).sent, 0);
  EXPECT_EQ(reminders_sent(), std::make_pair(std::size_t{5}, false));
}

// With three reminders and a crash at the second send, one goes out and two stay behind; those two
// are the stale ones.
TEST_F(ScheduledSendsTest, AClaimLeftPendingPastItsUseGoesStale) {
  appointments_for_patients(3, "2025-06-11");
  sender_.crash_at = 2;
  EXPECT_THROW((void)run_due_sends(*svc_, send_times{}, tuesday(10 * hour + minute)),
               std::runtime_error);
  restart();
  // Wednesday 00:30: the day-before reminders are past their use.
  EXPECT_EQ(sweep(tuesday(24 * hour + 30 * minute)).stale, 2);
  EXPECT_EQ(reminders_sent(), std::make_pair(std::size_t{1}, false));
}

TEST_F(ScheduledSendsTest, ATwoDayOutageSendsNothingStale) {
  appointment("2025-06-11", "11:00");
  // By Thursday 10:30 this visit began an hour and a half ago, so its 07:00 same-day reminder is
  // as useless as its day-before one.
  appointment("2025-06-12", "09:00");
  sweep(tuesday(9 * hour));  // before any reminder time
  restart();
  // Thursday 10:30: Wednesday's reminders and the same-day ones are past their use.
  const auto r = sweep(tuesday(2 * 24 * hour + 10 * hour + 30 * minute));
  EXPECT_EQ(sent_by_event()["appointment_reminder"], 0);
  EXPECT_EQ(sent_by_event()["appointment_reminder_today"], 0);
  // A lower bound only: the test does not fix how many sends are counted as stale.
  EXPECT_GE(r.stale, 1);
}

TEST_F(ScheduledSendsTest, SwitchedOffEventsAndLateBookingsSendNothing) {
  // Booked after Tuesday's reminder time, so the noon sweep must not treat its reminder as one
  // that was missed.
  appointment("2025-06-11", "11:00", "pending", "2025-06-10T06:00:00.000Z");  // 11:30 IST
  exec("INSERT INTO doctors (clinic_id, name, phone) VALUES (?, 'Dr Rao', '9811111111')",
       {clinic("A")});
  exec(
      "INSERT INTO notification_preferences (clinic_id, event_key, whatsapp_enabled) VALUES (?, "
      "'doctor_daily_summary', 0)",
      {clinic("A")});
  sweep(tuesday(8 * hour));
  sweep(tuesday(12 * hour));
  // Checked by event because Monday's weekly reports are still within their 24 hours at 08:00 and
  // may go out.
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
  // Either clinic's message may come first; both cover the same month.
  EXPECT_EQ(whatsapp_.sent[0].variables["from_date"], "2025-05-01");
  EXPECT_EQ(whatsapp_.sent[0].variables["to_date"], "2025-05-31");
  // Cleared so that the last check sees only the next sweep.
  whatsapp_.sent.clear();
  sweep(day("2025-06-03") + 9 * hour + 5 * minute);  // 24 hours and 5 minutes late: stale
  EXPECT_TRUE(whatsapp_.sent.empty());
}

}  // namespace
}  // namespace veltrano::schedule
