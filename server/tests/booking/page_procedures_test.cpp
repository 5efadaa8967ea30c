/*
 * Tests the read calls behind the booking page: clinic details, colour, logo, alert phone, the
 * running campaign and the busy times of a day. Each test seeds rows, makes the call and compares
 * the JSON answer, mostly as a whole so that an extra field would fail too. Settings belong to the
 * clinic whose slug is asked for, while a campaign belongs to the root and is shared by its
 * branch. Nothing found is an ordinary empty or null answer; a malformed argument is an error.
 */
#include "booking/page_procedures.h"

#include "booking_world.h"

namespace veltrano::booking::testing {
namespace {

class PageProcedures : public booking_world {
 protected:
  void SetUp() override {
    booking_world::SetUp();
    // The root's values are well formed except for the spaces around the alert phone, which must
    // be gone from the answer. The opening hours are stored as JSON text.
    insert("clinic_settings",
           {"clinic_id", "clinic_name", "tagline", "phone", "logo_url", "primary_color",
            "booking_alert_phone", "operating_hours"},
           {smile_, "Smile Dental Care", "Gentle care", "919876543210", "https://x/logo.png",
            "#12aBef", "  9123456789 ", R"({"Sunday":{"closed":true}})"});
    // The branch has a blank name, a colour that is not in hex form and a blank alert phone, so it
    // exercises the fallbacks. Its other settings are not set.
    insert("clinic_settings", {"clinic_id", "clinic_name", "primary_color", "booking_alert_phone"},
           {north_, "  ", "blue", "   "});
  }
};

TEST_F(PageProcedures, InfoAnswersTheSlugsOwnClinic) {
  auto root = call(get_clinic_booking_info, {{"p_slug", "smile"}});
  ASSERT_TRUE(root.ok()) << root.err().message;
  // The whole answer is compared, so operating_hours must arrive as a nested object and not as the
  // stored text.
  EXPECT_EQ(*root, json::array({{{"clinic_id", smile_},
                                 {"clinic_name", "Smile Dental Care"},
                                 {"tagline", "Gentle care"},
                                 {"phone", "919876543210"},
                                 {"logo_url", "https://x/logo.png"},
                                 {"operating_hours", {{"Sunday", {{"closed", true}}}}},
                                 {"doctor_count", 2}}}));

  // A branch's slug gives the branch: its own id, doctors and settings; a blank settings name
  // falls back to the clinic's name.
  auto branch = call(get_clinic_booking_info, {{"p_slug", "smile-north"}});
  ASSERT_TRUE(branch.ok());
  EXPECT_EQ((*branch)[0]["clinic_id"], north_);
  EXPECT_EQ((*branch)[0]["clinic_name"], "Smile North");
  EXPECT_EQ((*branch)[0]["doctor_count"], 0);
  // The root has hours, but the branch does not inherit them: its own missing setting is answered
  // as null.
  EXPECT_TRUE((*branch)[0]["operating_hours"].is_null());
}

TEST_F(PageProcedures, UnknownSlugsAnswerEmptyAndBadArgumentsAre22P02) {
  for (procedure fn : {get_clinic_booking_info, get_active_offer_campaign}) {
    // "SMILE" shows that slugs match by exact case: it finds nothing although "smile" exists.
    for (const char* slug : {"nobody", "", "SMILE"}) {
      auto r = call(fn, {{"p_slug", slug}});
      ASSERT_TRUE(r.ok()) << slug;
      EXPECT_EQ(*r, json::array()) << slug;
    }
  }
  // These calls answer a single value, so an unknown slug gives null where the calls above give an
  // empty array.
  for (procedure fn :
       {get_clinic_booking_color, get_clinic_booking_logo, get_clinic_booking_alert_phone}) {
    auto r = call(fn, {{"p_slug", "nobody"}});
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(r->is_null());
  }
  // A missing slug, a number and a null are all argument errors, unlike the empty string above,
  // which is text that matches no clinic.
  for (const json& args : {json::object(), json{{"p_slug", 5}}, json{{"p_slug", nullptr}}}) {
    auto r = call(get_clinic_booking_info, args);
    ASSERT_FALSE(r.ok()) << args.dump();
    EXPECT_EQ(r.err().code, "22P02");
    EXPECT_EQ(r.err().http_status, 400);
  }
}

TEST_F(PageProcedures, ColourLogoAndAlertPhone) {
  EXPECT_EQ(*call(get_clinic_booking_color, {{"p_slug", "smile"}}), "#12aBef");
  EXPECT_TRUE(call(get_clinic_booking_color, {{"p_slug", "smile-north"}})->is_null());  // "blue"
  EXPECT_EQ(*call(get_clinic_booking_logo, {{"p_slug", "smile"}}), "https://x/logo.png");
  EXPECT_TRUE(call(get_clinic_booking_logo, {{"p_slug", "smile-north"}})->is_null());
  EXPECT_EQ(*call(get_clinic_booking_alert_phone, {{"p_slug", "smile"}}), "9123456789");
  EXPECT_TRUE(call(get_clinic_booking_alert_phone, {{"p_slug", "smile-north"}})->is_null());
}

TEST_F(PageProcedures, ActiveCampaignIsTheRootsNewestLiveOne) {
  // Created later than the live campaign, so it would be chosen as the newest if its end date were
  // not checked.
  const std::string expired =
      insert("offer_campaigns", {"clinic_id", "name", "valid_until", "created_at"},
             {smile_, "Old", "2030-01-07T04:29:59.000Z", "2030-01-03T00:00:00.000Z"});
  const std::string live =
      insert("offer_campaigns", {"clinic_id", "name", "description", "valid_until", "created_at"},
             {smile_, "Privilege Card", "Two offers", "2030-01-31T18:29:59.000Z",
              "2030-01-01T00:00:00.000Z"});
  // Created latest of this clinic's three campaigns, so only is_active keeps it from being chosen.
  insert("offer_campaigns", {"clinic_id", "name", "is_active", "created_at"},
         {smile_, "Switched off", std::int64_t{0}, "2030-01-05T00:00:00.000Z"});
  // Belongs to a different clinic and must not show up under this root's slug.
  insert("offer_campaigns", {"clinic_id", "name"}, {plain_, "Another group"});
  // Inserted before the item with sort_order 0, so the expected order can't come from insertion
  // order.
  const std::string second = insert("offer_campaign_items", {"campaign_id", "label", "sort_order"},
                                    {live, "Free scaling", std::int64_t{1}});
  const std::string first = insert("offer_campaign_items", {"campaign_id", "label", "sort_order"},
                                   {live, "10% off", std::int64_t{0}});
  // An item of the expired campaign; it must not be mixed into the live one's offers.
  insert("offer_campaign_items", {"campaign_id", "label"}, {expired, "Gone"});

  const json want = json::array(
      {{{"campaign_id", live},
        {"name", "Privilege Card"},
        {"description", "Two offers"},
        {"valid_until", "2030-01-31T18:29:59.000Z"},
        {"offers",
         {{{"id", first}, {"label", "10% off"}}, {{"id", second}, {"label", "Free scaling"}}}}}});
  EXPECT_EQ(*call(get_active_offer_campaign, {{"p_slug", "smile"}}), want);
  // Asking by the branch's slug gives the root's campaign, unlike the settings, which are not
  // inherited.
  EXPECT_EQ(*call(get_active_offer_campaign, {{"p_slug", "smile-north"}}), want);

  // The live campaign ended on 31 January. The expired and switched-off ones remain but must not
  // take its place, so the answer is empty.
  now_ms_ = at("2030-02-01", 0);
  EXPECT_EQ(*call(get_active_offer_campaign, {{"p_slug", "smile"}}), json::array());
}

TEST_F(PageProcedures, BusySlotsListTheDaysTimesOnly) {
  const std::string patient = insert("patients", {"clinic_id", "name"}, {smile_, "Asha"});
  // Time and duration are store values so that a case can leave either one null.
  auto appt = [&](const std::string& clinic, const char* date, store::value time,
                  store::value duration, const char* status) {
    insert("appointments",
           {"clinic_id", "patient_id", "date", "time", "duration_minutes", "status"},
           {clinic, patient, date, std::move(time), std::move(duration), status});
  };
  appt(smile_, "2030-01-08", "11:00", std::int64_t{60}, "confirmed");
  // Inserted after the 11:00 row yet expected before it, so the answer is sorted by time. The
  // seconds are dropped, and the null duration reads as 30 minutes.
  appt(smile_, "2030-01-08", "09:30:00", store::value(), "pending");
  appt(smile_, "2030-01-08", "10:00", std::int64_t{30}, "cancelled");
  // Without a time the appointment can't be placed in the day, so it is left out.
  appt(smile_, "2030-01-08", store::value(), std::int64_t{30}, "pending");
  appt(smile_, "2030-01-09", "09:00", std::int64_t{30}, "pending");
  appt(north_, "2030-01-08", "12:00", std::int64_t{30}, "pending");

  auto r = call(get_public_busy_slots, {{"p_clinic_id", smile_}, {"p_date", "2030-01-08"}});
  ASSERT_TRUE(r.ok()) << r.err().message;
  // Of the six appointments two remain: the others are cancelled, have no time, fall on another
  // day or belong to the branch. Exact equality also proves that no patient or status field is
  // sent.
  EXPECT_EQ(*r, json::array({{{"appt_time", "09:30"}, {"duration_minutes", 30}},
                             {{"appt_time", "11:00"}, {"duration_minutes", 60}}}));

  // A clinic without a slug, or none at all, answers nothing; ids match in any case.
  const std::string plain_patient = insert("patients", {"clinic_id", "name"}, {plain_, "Ravi"});
  insert("appointments", {"clinic_id", "patient_id", "date", "time"},
         {plain_, plain_patient, "2030-01-08", "10:00"});
  EXPECT_EQ(*call(get_public_busy_slots, {{"p_clinic_id", plain_}, {"p_date", "2030-01-08"}}),
            json::array());
  EXPECT_EQ(*call(get_public_busy_slots, {{"p_clinic_id", "00000000-0000-4000-8000-000000000000"},
                                          {"p_date", "2030-01-08"}}),
            json::array());
  std::string upper = smile_;
  // The cast to unsigned char matters because toupper is undefined for negative values other than
  // EOF.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(call(get_public_busy_slots, {{"p_clinic_id", upper}, {"p_date", "2030-01-08"}})->size(),
            2u);

  // A malformed id, a day that does not exist and a missing date are errors, whereas the
  // well-formed but unknown id above answered an empty array.
  for (const json& args :
       {json{{"p_clinic_id", "nope"}, {"p_date", "2030-01-08"}},
        json{{"p_clinic_id", smile_}, {"p_date", "2030-02-30"}}, json{{"p_clinic_id", smile_}}}) {
    auto bad = call(get_public_busy_slots, args);
    ASSERT_FALSE(bad.ok()) << args.dump();
    EXPECT_EQ(bad.err().code, "22P02");
  }
}

}  // namespace
}  // namespace veltrano::booking::testing
