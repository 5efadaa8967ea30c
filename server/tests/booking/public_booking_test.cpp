/*
 * Tests creating a public booking from its JSON arguments to the stored rows and the change
 * notice. Each test starts from one valid booking and overlays the fields it wants to vary, then
 * looks at the result, the tables or both. Capacity is counted in lanes: the root clinic has two
 * doctors and so two lanes, while the branch has no doctors and still has one. Checks, inserts and
 * the notice belong together: a refused booking leaves no row and sends nothing.
 */
#include "booking/public_booking.h"

#include <thread>

#include "booking/public_messages.h"
#include "booking_world.h"

namespace veltrano::booking::testing {
namespace {

// Adds looser limits and a known week of opening hours to the shared world. Today is Monday
// 2030-01-07 at 10:00 clinic time, so the default booking day is the next one.
class PublicBooking : public booking_world {
 protected:
  void SetUp() override {
    booking_world::SetUp();
    // The limits have their own tests; here many bookings come from one client and phone.
    env_.limits.bookings_per_hour.count = 1000;
    env_.limits.bookings_per_phone_day.count = 1000;
    // Tuesdays 09:00-17:00 with lunch 13:00-14:00; Wednesdays closed; other days the defaults.
    insert("clinic_settings", {"clinic_id", "operating_hours"},
           {smile_, R"({"Tuesday":{"open":"09:00","close":"17:00","hasBreak":true,)"
                    R"("breakStart":"13:00","breakEnd":"14:00"},"Wednesday":{"closed":true}})"});
  }

  // A valid booking for tomorrow (Tuesday) at 10:00, with `changes` applied over it.
  json args(const json& changes = json::object()) const {
    json a = {{"p_clinic_id", smile_}, {"p_name", "Asha Rao"},     {"p_phone", "9876543210"},
              {"p_age", 34},           {"p_gender", "Female"},     {"p_date", "2030-01-08"},
              {"p_time", "10:00"},     {"p_duration_minutes", 30}, {"p_notes", "Tooth ache"}};
    // Changes replace whole values, and a null change is sent as an explicit null; it does not
    // remove the argument.
    for (auto it = changes.begin(); it != changes.end(); ++it) a[it.key()] = it.value();
    return a;
  }

  // Returns the result unopened, so a test can examine either the new id or the refusal.
  core::result<json> book(const json& changes = json::object(),
                          const std::string& address = "203.0.113.7") {
    return call(create_public_booking, args(changes), address);
  }

  // A table name can't be a bound parameter, so it is joined into the SQL; callers here pass fixed
  // names.
  std::int64_t rows_of(const char* table) {
    return count(std::string("SELECT count(*) FROM \"") + table + "\"");
  }
};

TEST_F(PublicBooking, CreatesThePatientTheAppointmentAndItsRecord) {
  auto r = book();
  ASSERT_TRUE(r.ok()) << r.err().message;
  const std::string id = (*r)["appointment_id"];
  ASSERT_FALSE(id.empty());

  // The join proves that the appointment points at the patient. The column order matters, as the
  // checks below go by index: 0 to 7 are the appointment's and 8 to 13 the patient's.
  auto appt = select(
      "SELECT a.\"clinic_id\", a.\"doctor_id\", a.\"date\", a.\"time\", a.\"duration_minutes\", "
      "a.\"status\", a.\"source\", a.\"notes\", p.\"clinic_id\", p.\"name\", p.\"phone\", "
      "p.\"age\", p.\"gender\", p.\"registered_at\" "
      "FROM \"appointments\" AS a JOIN \"patients\" AS p ON p.\"id\" = a.\"patient_id\" "
      "WHERE a.\"id\" = ?",
      {id});
  ASSERT_EQ(appt.data.size(), 1u);
  const auto& row = appt.data[0];
  EXPECT_EQ(rules::text_or_empty(row[0]), smile_);
  // monostate is a null column: an online booking has no doctor assigned to it.
  EXPECT_TRUE(std::holds_alternative<std::monostate>(row[1]));
  EXPECT_EQ(rules::text_or_empty(row[2]), "2030-01-08");
  EXPECT_EQ(rules::text_or_empty(row[3]), "10:00");
  EXPECT_EQ(std::get<std::int64_t>(row[4]), 30);
  EXPECT_EQ(rules::text_or_empty(row[5]), "pending");
  EXPECT_EQ(rules::text_or_empty(row[6]), "online");
  EXPECT_EQ(rules::text_or_empty(row[7]), "Tooth ache");
  EXPECT_EQ(rules::text_or_empty(row[8]), smile_);
  EXPECT_EQ(rules::text_or_empty(row[9]), "Asha Rao");
  EXPECT_EQ(rules::text_or_empty(row[10]), "9876543210");
  EXPECT_EQ(std::get<std::int64_t>(row[11]), 34);
  EXPECT_EQ(rules::text_or_empty(row[12]), "female");  // stored lower-case, as staff screens do
  // The request sends "Female", so this also shows that the value is normalised before it is
  // stored.
  EXPECT_EQ(rules::text_or_empty(row[13]), utc_timestamp_text(now_ms_));

  auto logged = select(
      "SELECT \"clinic_id\", \"phone\", \"client_address\", \"sent\" FROM \"public_bookings\" "
      "WHERE \"appointment_id\" = ?",
      {id});
  ASSERT_EQ(logged.data.size(), 1u);
  EXPECT_EQ(rules::text_or_empty(logged.data[0][0]), smile_);
  EXPECT_EQ(rules::text_or_empty(logged.data[0][1]), "9876543210");
  EXPECT_EQ(rules::text_or_empty(logged.data[0][2]), "203.0.113.7");
  // A new record starts with the text of an empty JSON array, not with null.
  EXPECT_EQ(rules::text_or_empty(logged.data[0][3]), "[]");

  // The calendar hears of it once the booking is committed.
  ASSERT_EQ(changes_.seen.size(), 1u);
  // Just one event is seen, the appointment's, although a patient and a booking record were stored
  // as well.
  EXPECT_EQ(changes_.seen[0]["table"], "appointments");
  EXPECT_EQ(changes_.seen[0]["event"], "INSERT");
  EXPECT_EQ(changes_.seen[0]["record"]["id"], id);
  EXPECT_EQ(changes_.seen[0]["record"]["status"], "pending");
  EXPECT_EQ(changes_.seen[0]["record"]["duration_minutes"], 30);
}

TEST_F(PublicBooking, ABranchBookingFilesThePatientAtTheRoot) {
  // The two rows of this booking carry different clinic ids: the appointment keeps the branch's,
  // the patient takes the root's.
  auto r = book({{"p_clinic_id", north_}});
  ASSERT_TRUE(r.ok()) << r.err().message;
  EXPECT_EQ(count("SELECT count(*) FROM \"appointments\" WHERE \"clinic_id\" = ?", {north_}), 1);
  EXPECT_EQ(count("SELECT count(*) FROM \"patients\" WHERE \"clinic_id\" = ?", {smile_}), 1);
}

TEST_F(PublicBooking, ReusesThePatientWithTheSamePhoneAndName) {
  // The stored name differs from the booked one in outer spaces and letter case, and both must be
  // ignored for the match. The phone has to be the same.
  const std::string known = insert("patients", {"clinic_id", "name", "phone", "age"},
                                   {smile_, " asha RAO", "9876543210", std::int64_t{33}});
  ASSERT_TRUE(book({{"p_name", "Asha Rao "}}).ok());
  ASSERT_TRUE(book({{"p_time", "11:00"}, {"p_name", "Ravi Rao"}}).ok());  // same phone, new name
  // Same name with another phone is a different person. With the known row and Ravi Rao that makes
  // three patients from three bookings.
  ASSERT_TRUE(book({{"p_time", "11:30"}, {"p_phone", "9000000000"}}).ok());
  // Ordering by rowid gives insertion order, so index 0 is the known patient and index 1 the first
  // one created by a booking.
  auto patients = select("SELECT \"id\", \"name\", \"age\" FROM \"patients\" ORDER BY rowid");
  ASSERT_EQ(patients.data.size(), 3u);
  EXPECT_EQ(rules::text_or_empty(patients.data[0][1]), " asha RAO");  // never renamed
  // The booking said 34, but a reused patient keeps the stored age.
  EXPECT_EQ(std::get<std::int64_t>(patients.data[0][2]), 33);
  EXPECT_EQ(count("SELECT count(*) FROM \"appointments\" WHERE \"patient_id\" = ?", {known}), 1);
  EXPECT_EQ(rules::text_or_empty(patients.data[1][1]), "Ravi Rao");
}

// Each case overlays a few fields on a booking that is otherwise valid, so the message it gets
// belongs to the changed field. The values sit close to the limits to pin where each one turns.
TEST_F(PublicBooking, EveryFieldIsCheckedWithAReadableMessage) {
  // One character over the limit. The Devanagari name below has exactly 100 characters and is
  // accepted, so length is counted in characters and not in bytes.
  const std::string long_name(101, 'a');
  std::string hundred_devanagari;
  for (int i = 0; i < 100; ++i) hundred_devanagari += "\xE0\xA4\x85";  // "अ", 3 bytes each
  struct case_t {
    json changes;
    std::string_view message;  // empty: accepted
  };
  // Some edges are easy to misread. Age 0 is valid and 100 is not, and an age sent as digits in
  // text is accepted. "98765-4321" has ten characters but not ten digits. With today at
  // 2030-01-07, the date 2031-01-07 is 365 days ahead and allowed, while 2031-01-08 is one day too
  // far.
  const std::vector<case_t> cases = {
      {{{"p_clinic_id", plain_}}, message::link_inactive},  // no slug
      {{{"p_clinic_id", "00000000-0000-4000-8000-000000000000"}}, message::link_inactive},
      {{{"p_clinic_id", "smile"}}, message::link_inactive},
      {{{"p_clinic_id", nullptr}}, message::link_inactive},
      {{{"p_name", "   "}}, message::name},
      {{{"p_name", nullptr}}, message::name},
      {{{"p_name", long_name}}, message::name},
      {{{"p_name", hundred_devanagari}}, ""},  // 100 characters, 300 bytes
      {{{"p_phone", "987654321"}}, message::phone},
      {{{"p_phone", "98765432101"}}, message::phone},
      {{{"p_phone", "98765-4321"}}, message::phone},
      {{{"p_phone", 9876543210}}, message::phone},
      {{{"p_age", -1}}, message::age},
      {{{"p_age", 100}}, message::age},
      {{{"p_age", 3.5}}, message::age},
      {{{"p_age", "abc"}}, message::age},
      {{{"p_age", 0}}, ""},
      {{{"p_age", "42"}}, ""},
      {{{"p_age", nullptr}}, ""},
      {{{"p_gender", "unknown"}}, message::gender},
      {{{"p_gender", 1}}, message::gender},
      {{{"p_gender", "OTHER"}}, ""},
      {{{"p_gender", nullptr}}, ""},
      {{{"p_duration_minutes", 10}}, message::duration},
      {{{"p_duration_minutes", 150}}, message::duration},
      {{{"p_duration_minutes", nullptr}}, message::duration},
      {{{"p_notes", std::string(1001, 'n')}}, message::notes},
      {{{"p_notes", std::string(1000, 'n')}}, ""},
      {{{"p_notes", 5}}, message::notes},
      {{{"p_date", "2030-01-06"}}, message::date},  // yesterday
      {{{"p_date", "2031-01-08"}}, message::date},  // more than a year ahead
      {{{"p_date", "2030-02-30"}}, message::date},
      {{{"p_date", "08/01/2030"}}, message::date},
      {{{"p_date", "2031-01-07"}, {"p_time", "10:00"}}, ""},  // exactly a year ahead (a Tuesday)
      {{{"p_time", "10"}}, message::time},
      {{{"p_time", "25:00"}}, message::time},
      {{{"p_time", nullptr}}, message::time},
      {{{"p_time", "10:00:00"}}, ""},
      {{{"p_date", "2030-01-07"}, {"p_time", "10:00"}}, message::taken},     // today, now
      {{{"p_date", "2030-01-07"}, {"p_time", "09:30"}}, message::taken},     // today, earlier
      {{{"p_date", "2030-01-07"}, {"p_time", "10:30"}}, ""},                 // today, later
      {{{"p_time", "08:30"}}, message::closed},                              // before opening
      {{{"p_time", "13:00"}}, message::closed},                              // the lunch break
      {{{"p_time", "12:45"}}, message::closed},                              // off the grid
      {{{"p_time", "12:30"}, {"p_duration_minutes", 60}}, message::closed},  // runs into lunch
      {{{"p_time", "16:30"}}, ""},                                           // ends at closing
      {{{"p_time", "16:30"}, {"p_duration_minutes", 45}}, message::closed},  // ends after it
      {{{"p_date", "2030-01-09"}}, message::closed},                         // a closed day
      {{{"p_date", "2030-01-10"}, {"p_time", "19:30"}}, ""},  // a day with default hours
  };
  for (const auto& c : cases) {
    auto r = book(c.changes);
    if (c.message.empty()) {
      // The text after << is evaluated only when the check fails, so err() is not called on a
      // successful result.
      EXPECT_TRUE(r.ok()) << c.changes.dump() << ": " << r.err().message;
      // Each accepted case books one free time; clear it so the next starts from an empty day.
      ASSERT_TRUE(db_->write([](store::connection& conn) {
                       // Several accepted cases use the default 10:00. With two lanes, the third
                       // of them would be refused as taken if the earlier appointments stayed.
                       // Patients and booking records are kept, as they fill no lane.
                       return conn.execute("DELETE FROM \"appointments\"");
                     })
                      .ok());
    } else {
      ASSERT_FALSE(r.ok()) << c.changes.dump();
      // All these refusals share one code and status, so the sentence alone tells them apart.
      EXPECT_EQ(r.err().code, "P0001") << c.changes.dump();
      EXPECT_EQ(r.err().http_status, 400);
      EXPECT_EQ(r.err().message, c.message) << c.changes.dump();
    }
  }
}

TEST_F(PublicBooking, ARefusedBookingWritesNothing) {
  // Patients are compared with a count taken beforehand, so the test does not depend on whether
  // the fixture seeds some.
  const std::int64_t patients = rows_of("patients");
  // 13:00 falls in Tuesday's lunch break, so the booking is refused although all its fields are
  // well formed.
  auto r = book({{"p_time", "13:00"}});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(rows_of("patients"), patients);
  EXPECT_EQ(rows_of("appointments"), 0);
  EXPECT_EQ(rows_of("public_bookings"), 0);
  // No notice either: listeners must not hear of an appointment that was never stored.
  EXPECT_TRUE(changes_.seen.empty());
}

TEST_F(PublicBooking, ATakenTimeIsRefusedOnceEveryLaneIsBusy) {
  // Two doctors: two bookings fit at 10:00, the third does not.
  ASSERT_TRUE(book().ok());
  // Another phone makes this a second patient; the time is still free because one of the two lanes
  // is.
  ASSERT_TRUE(book({{"p_phone", "9000000001"}}).ok());
  auto third = book({{"p_phone", "9000000002"}});
  ASSERT_FALSE(third.ok());
  EXPECT_EQ(third.err().message, message::taken);

  // A longer booking at 09:30 meets both 10:00 appointments; 10:30 only touches them.
  auto longer = book({{"p_time", "09:30"}, {"p_duration_minutes", 60}, {"p_phone", "9000000003"}});
  // The range 09:30 to 10:30 overlaps both appointments at 10:00 to 10:30, so no lane is free for
  // its whole length.
  ASSERT_FALSE(longer.ok());
  EXPECT_EQ(longer.err().message, message::taken);
  // The end of a range is not part of it: the 10:00 visits end at 10:30, when this one starts. In
  // the same way the next booking, 09:30 to 10:00, ends just as they begin. Both would fail if
  // touching counted as overlap, or if a refused booking had kept a lane.
  EXPECT_TRUE(book({{"p_time", "10:30"}, {"p_phone", "9000000004"}}).ok());
  EXPECT_TRUE(book({{"p_time", "09:30"}, {"p_phone", "9000000005"}}).ok());
}

TEST_F(PublicBooking, CancelledAndZeroLengthAppointmentsLeaveTheLaneFree) {
  // The branch has no doctors: one lane.
  const std::string patient = insert("patients", {"clinic_id", "name"}, {smile_, "Old"});
  // The branch has a single lane, so any one of these three rows would make the first booking
  // below fail if it were counted.
  insert("appointments", {"clinic_id", "patient_id", "date", "time", "status"},
         {north_, patient, "2030-01-08", "10:00", "cancelled"});
  // A stored duration of 0 covers no time. It must not be treated like a missing duration, which
  // blocks 30 minutes.
  insert("appointments", {"clinic_id", "patient_id", "date", "time", "duration_minutes"},
         {north_, patient, "2030-01-08", "10:00", std::int64_t{0}});
  insert("appointments", {"clinic_id", "patient_id", "date", "time"},
         {smile_, patient, "2030-01-08", "10:00"});  // another clinic's lane
  ASSERT_TRUE(book({{"p_clinic_id", north_}}).ok());
  // The first booking took the only lane, so the same time is now refused even for another phone.
  auto second = book({{"p_clinic_id", north_}, {"p_phone", "9000000001"}});
  ASSERT_FALSE(second.ok());
  EXPECT_EQ(second.err().message, message::taken);
  // A stored appointment without a duration blocks 30 minutes.
  insert("appointments", {"clinic_id", "patient_id", "date", "time"},
         {north_, patient, "2030-01-08", "11:00"});
  auto blocked = book({{"p_clinic_id", north_}, {"p_time", "11:00"}, {"p_phone", "9000000002"}});
  ASSERT_FALSE(blocked.ok());
  // The block from 11:00 ends at 11:30, so this start is free again. It uses the phone that was
  // just refused, which shows that a refusal does not count against the client.
  EXPECT_TRUE(book({{"p_clinic_id", north_}, {"p_time", "11:30"}, {"p_phone", "9000000002"}}).ok());
}

TEST_F(PublicBooking, TwoBookingsRacingForTheLastLaneGetOneSeat) {
  // The branch has one lane; both requests check and insert inside their own write transaction.
  std::vector<core::result<json>> answers(2, core::result<json>(json()));
  // Each thread writes its own element of a vector sized beforehand, so the two writes need no
  // lock.
  std::thread first([&] { answers[0] = book({{"p_clinic_id", north_}}, "198.51.100.1"); });
  std::thread second([&] {
    // A different phone and address keep the two requests apart as clients, so they compete only
    // for the lane.
    answers[1] = book({{"p_clinic_id", north_}, {"p_phone", "9000000001"}}, "198.51.100.2");
  });
  // Both threads must be joined before answers is read; otherwise the reads would race with the
  // writes.
  first.join();
  second.join();
  // Exactly one of the two succeeds, and which one is left open because the thread order is not
  // fixed.
  EXPECT_NE(answers[0].ok(), answers[1].ok());
  for (const auto& a : answers) {
    if (!a.ok()) {
      // The loser must get the ordinary sentence for a taken time, not a database error from the
      // conflict.
      EXPECT_EQ(a.err().message, message::taken);
    }
  }
  // The table confirms the answers: one row, so the refused request did not leave an appointment
  // behind.
  EXPECT_EQ(count("SELECT count(*) FROM \"appointments\" WHERE \"clinic_id\" = ?", {north_}), 1);
}

}  // namespace
}  // namespace veltrano::booking::testing
