/*
 * Calls the booking procedures repeatedly until one is refused, and compares the number answered
 * with the expected limit. Counts are kept per client address, per phone or per clinic, so the
 * tests choose addresses, phones and slots that let one particular limit be reached first. Minutes
 * pass when a test adds to now_ms_, not by waiting.
 */
#include "booking/coupon_procedures.h"
#include "booking/page_procedures.h"
#include "booking/public_booking.h"
#include "booking/public_messages.h"
#include "booking_world.h"

namespace veltrano::booking::testing {
namespace {

class RateLimits : public booking_world {
 protected:
  // Calls fn until it is refused; answers how many calls were answered before that.
  int answered_before_refusal(procedure fn, const std::function<json(int)>& args_of,
                              const std::string& address = "203.0.113.7", int at_most = 400) {
    for (int i = 0; i < at_most; ++i) {
      auto r = call(fn, args_of(i), address);
      if (r.ok()) continue;
      EXPECT_EQ(r.err().http_status, 429) << r.err().message;
      EXPECT_EQ(r.err().code, "rate_limited");
      last_refusal_ = r.err().message;
      return i;
    }
    // Nothing was refused. at_most must therefore lie above the limit a test expects, or the count
    // would be cut short here.
    return at_most;
  }

  // Gives each i its own half-hour slot: 0 is 09:00, 1 is 09:30, 7 is 12:30. With 30-minute
  // bookings no two overlap, so a taken slot cannot be confused with a limit. Keep i below 30,
  // where the hour would reach 24.
  json booking(int i, const std::string& phone) const {
    char time[16];
    std::snprintf(time, sizeof time, "%02d:%02d", 9 + i / 2, i % 2 * 30);
    return {{"p_clinic_id", smile_}, {"p_name", "Asha"},         {"p_phone", phone},
            {"p_age", nullptr},      {"p_gender", nullptr},      {"p_date", "2030-01-08"},
            {"p_time", time},        {"p_duration_minutes", 30}, {"p_notes", nullptr}};
  }

  // Tells apart limits that share status 429 and code rate_limited, such as per client and per
  // phone.
  std::string last_refusal_;
};

TEST_F(RateLimits, PageReadsShareOneLimitPerClient) {
  const procedure reads[] = {get_clinic_booking_info, get_clinic_booking_color,
                             get_clinic_booking_logo, get_clinic_booking_alert_phone,
                             get_active_offer_campaign};
  int n = 0;
  // Rotates through the five reads and alternates a known with an unknown slug. Being refused
  // after 120 answers, 24 of each read, shows one shared count that unknown slugs use up too.
  for (; n < 200; ++n) {
    auto r = call(reads[n % 5], {{"p_slug", n % 2 ? "smile" : "nobody"}});
    if (!r.ok()) break;
  }
  EXPECT_EQ(n, 120);
  auto refused = call(get_clinic_booking_info, {{"p_slug", "smile"}});
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.err().http_status, 429);
  EXPECT_EQ(refused.err().message, message::too_many);
  EXPECT_TRUE(call(get_clinic_booking_info, {{"p_slug", "smile"}}, "198.51.100.1").ok());
  now_ms_ += 61 * 1000;  // the minute has passed
  EXPECT_TRUE(call(get_clinic_booking_info, {{"p_slug", "smile"}}).ok());
}

TEST_F(RateLimits, BusySlots) {
  EXPECT_EQ(
      answered_before_refusal(get_public_busy_slots,
                              [&](int) {
                                return json{{"p_clinic_id", smile_}, {"p_date", "2030-01-08"}};
                              }),
      60);
}

TEST_F(RateLimits, CouponChecksPerMinutePerDayAndPerClinic) {
  auto args = [](int) { return json{{"p_slug", "smile"}, {"p_code", "PC-GUESS"}}; };
  EXPECT_EQ(answered_before_refusal(check_privilege_coupon, args), 10);
  for (int minute = 1; minute <= 4; ++minute) {
    // 61 seconds clear the minute's count but not the day's, which grows by 10 a round to 50.
    now_ms_ += 61 * 1000;
    EXPECT_EQ(answered_before_refusal(check_privilege_coupon, args), 10);
  }
  now_ms_ += 61 * 1000;
  EXPECT_EQ(answered_before_refusal(check_privilege_coupon, args), 0);  // 50 today

  // Whoever asks, one clinic's codes are checked at most 300 times a day (250 more here).
  int answered = 0;
  // Each new address brings its own allowance of 10, so 25 clients use up the clinic's remaining
  // 250 and the other 15 get no answer.
  for (int client = 0; client < 40; ++client) {
    answered += answered_before_refusal(check_privilege_coupon, args,
                                        "198.51.100." + std::to_string(client));
  }
  EXPECT_EQ(answered, 250);
  // An unknown slug counts only against the client.
  EXPECT_TRUE(
      call(check_privilege_coupon, {{"p_slug", "nobody"}, {"p_code", "PC-GUESS"}}, "192.0.2.1")
          .ok());
}

TEST_F(RateLimits, BookingsPerClientAndPerPhone) {
  // A different phone for each call keeps the phone limit out of reach, so the client limit of 5
  // refuses first.
  EXPECT_EQ(answered_before_refusal(
                create_public_booking,
                [&](int i) { return booking(i, "90000000" + std::to_string(10 + i)); }),
            5);
  EXPECT_EQ(last_refusal_, message::too_many_bookings);

  // A new address starts a fresh client count, and i + 6 skips the slots tried above. With one
  // phone throughout, the phone limit of 3 is met before the client limit of 5.
  EXPECT_EQ(answered_before_refusal(
                create_public_booking, [&](int i) { return booking(i + 6, "9876543210"); },
                "198.51.100.1"),
            3);
  EXPECT_EQ(last_refusal_, message::too_many_for_phone);
  EXPECT_EQ(count("SELECT count(*) FROM \"public_bookings\""), 8);
}

TEST_F(RateLimits, RefusedBookingsDoNotUseUpTheLimit) {
  // A refusal rolls back with its transaction, so a patient who mistypes can still book.
  for (int i = 0; i < 8; ++i) {
    // Eight bad calls exceed the client limit of 5, so the good booking below would be refused if
    // they counted.
    json bad = booking(0, "9876543210");
    bad["p_phone"] = "123";
    auto r = call(create_public_booking, bad);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.err().code, "P0001");
  }
  EXPECT_TRUE(call(create_public_booking, booking(0, "9876543210")).ok());
}

TEST_F(RateLimits, Redeems) {
  EXPECT_EQ(answered_before_refusal(redeem_privilege_coupon,
                                    [](int) {
                                      return json{{"p_slug", "smile"},
                                                  {"p_code", "PC-GUESS"},
                                                  {"p_name", "Asha"},
                                                  {"p_phone", "9876543210"}};
                                    }),
            10);
}

}  // namespace
}  // namespace veltrano::booking::testing
