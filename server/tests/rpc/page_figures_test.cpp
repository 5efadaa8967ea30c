// The dashboard's cards and the month view's days as the server counts them, against SQL over
// the stored rows: clinic A (root) with its branch A1 and clinic B beside them, whose rows no
// figure of A may count.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "rest/rest_world.h"
#include "rpc/calendar_days.h"
#include "rpc/dashboard_cards.h"
#include "rpc/dashboard_sheets.h"

namespace veltrano::rpc {
namespace {

using rest::testing::json;

// The fixture both test groups build on: the three sets of procedures registered on one router, a
// branch user bob, and helpers that post a call and build up a restricted user step by step.
class page_figures : public rest::testing::rest_world {
 protected:
  // The base world comes first, because the rest works on what it holds: the procedure table, the
  // clinics and the users. Derived fixtures call this before adding rows of their own for the same
  // reason.
  void SetUp() override {
    rest_world::SetUp();
    register_dashboard_procedures(procedures_);
    register_dashboard_cards(procedures_);
    register_calendar_days(procedures_);
    // bob works at the branch A1.
    users_["bob"] = raw(
        "INSERT INTO users (email, password_hash) VALUES ('bob@clinic.test', 'x') RETURNING id");
    member("bob", "A1", true);
  }

  // Posts the arguments as JSON and returns the parsed answer. An empty `who` sends the call with
  // no user, which the tests expect to end in 401. A status mismatch is recorded but does not stop
  // the test, so the body comes back even then, and the message shows the arguments and the
  // answer.
  json rpc(const std::string& name, const json& args, const std::string& who = "alice",
           int status = 200) {
    auto r = call("POST", "/rest/v1/rpc/" + name, who, args.dump());
    EXPECT_EQ(r.status, status) << name << " " << args.dump() << " " << r.body;
    return body(r);
  }

  // rita, a receptionist of A with no module rights until `grant` gives her one.
  void receptionist() {
    // Three rows make her a member: the user, the membership of A and the staff record. The staff
    // id is kept because permissions hang on it, not on the user id.
    users_["rita"] = raw(
        "INSERT INTO users (email, password_hash) VALUES ('rita@clinic.test', 'x') RETURNING id");
    raw("INSERT INTO clinic_members (clinic_id, user_id, role, is_current) VALUES (?, ?, "
        "'receptionist', 1)",
        {clinics_["A"], users_["rita"]});
    rita_staff_ =
        raw("INSERT INTO staff (user_id, clinic_id, name, role, is_active) VALUES (?, ?, 'Rita', "
            "'receptionist', 1) RETURNING id",
            {users_["rita"], clinics_["A"]});
  }
  // Adds a read right for one module at A. Call `receptionist` first, since the row needs her
  // staff id. Rights add up: a second call leaves the first module readable.
  void grant(const std::string& module) {
    raw("INSERT INTO staff_permissions (staff_id, clinic_id, module, can_read) VALUES (?, ?, ?, "
        "1)",
        {rita_staff_, clinics_["A"], module});
  }

  // Empty until `receptionist` has run.
  std::string rita_staff_;
};

// ---- the dashboard's cards ----

class dashboard_cards_figures : public page_figures {
 protected:
  void SetUp() override {
    page_figures::SetUp();
    // The recursive SQL counts from 0 through its bound, so 399 makes 400 patients and 599 makes
    // 600 appointments for A and for B, while A1 gets 10 and 90. Patients lie 7 hours apart going
    // back from 17:00 UTC on 15 June. The fourth was created at 20:00 UTC on the 14th, which is
    // 01:30 on the 15th in India, so a count by UTC days would miss it in today's figure.
    for (const char* where : {"A", "A1", "B"}) {
      const bool branch = std::string(where) == "A1";
      // Patients are filed under the root: the branch's few must not count for A.
      raw("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < ?2) INSERT "
          "INTO patients (clinic_id, name, phone, created_at) SELECT ?1, 'P' || i, '9' || i, "
          "strftime('%Y-%m-%dT%H:%M:%fZ', '2030-06-15T17:00:00.000Z', '-' || (i * 7) || ' "
          "hours') FROM n",
          {clinics_[where], std::int64_t{branch ? 9 : 399}});
      // Appointments of every status, five a day, some dated ahead.
      raw("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < ?2) INSERT "
          "INTO appointments (clinic_id, patient_id, date, time, status) SELECT ?1, (SELECT id "
          "FROM "
          "patients WHERE clinic_id = ?1 LIMIT 1), date('2030-06-20', '-' "
          "|| (i / 5) || ' days'), printf('%02d:30', 9 + i % 5), CASE i % 6 WHEN 0 THEN "
          "'cancelled' WHEN 1 THEN 'no_show' WHEN 2 THEN 'pending' ELSE 'completed' END FROM n",
          {clinics_[where], std::int64_t{branch ? 89 : 599}});
      // The branch gets no invoices, so money figures read from the branch instead of the root
      // would come out as zero for bob.
      if (branch) continue;
      // 300 invoices, 5 hours apart, that cycle through paid in full, 150.5 paid and nothing paid.
      // The second, for example, totals 400 + 110.25 = 510.25 and has 150.5 paid, leaving 359.75
      // before any discount.
      raw("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 299) INSERT "
          "INTO invoices (clinic_id, patient_id, invoice_number, total_amount, paid_amount, "
          "status, created_at) SELECT ?1, (SELECT id FROM patients WHERE clinic_id = ?1 LIMIT 1), "
          "'INV-' || i, 400 + (i % 7) * 110.25, CASE i % 3 WHEN 0 THEN 400 "
          "+ (i % 7) * 110.25 WHEN 1 THEN 150.5 ELSE 0 END, 'pending', "
          "strftime('%Y-%m-%dT%H:%M:%fZ', '2030-06-15T16:00:00.000Z', '-' || (i * 5) || ' "
          "hours') FROM n",
          {clinics_[where]});
    }
    raw("INSERT INTO invoice_discounts (invoice_id, amount, discount_amount, discount_value, "
        "value, discount_type) SELECT id, 10, 10, 10, 10, CASE rowid % 2 WHEN 0 THEN 'percent' "
        "ELSE 'fixed' END FROM invoices WHERE clinic_id = ? AND rowid % 4 = 1",
        {clinics_["A"]});
  }

  // Wraps a query for one number so that `raw` yields it as text to parse. The query must not give
  // NULL, which is why the callers use SQLite's `total`, 0.0 over no rows, and not `sum`. The trip
  // through text may round the last digits, so compare with a tolerance.
  double real(const std::string& sql, std::vector<store::value> params) {
    return std::stod(raw("SELECT CAST((" + sql + ") AS TEXT)", std::move(params)));
  }
};

// The page's periods on 15 June 2030 in India (UTC+5:30): local days and their UTC instants.
struct period_case {
  const char* name;
  // The first day of the period, included; null when the period has no bounds.
  const char* from_day;
  // The day after the last one, excluded; null together with `from_day`.
  const char* until_day;
};
// The order matters: answers are matched to periods by index, and the test below picks out 0
// (today) and 2 (last7days) by number. The last seven days run from the 9th through the 15th, so
// their end is the 16th.
const period_case periods[] = {{"today", "2030-06-15", "2030-06-16"},
                               {"yesterday", "2030-06-14", "2030-06-15"},
                               {"last7days", "2030-06-09", "2030-06-16"},
                               {"thisMonth", "2030-06-01", "2030-06-16"},
                               {"allTime", nullptr, nullptr}};

// Local midnight of the day in India as a UTC instant.
std::string instant_of(const std::string& day) {
  int y = 0, m = 0, d = 0;
  std::sscanf(day.c_str(), "%d-%d-%d", &y, &m, &d);
  // Midnight in India falls at 18:30 UTC on the day before, hence `d - 1`. For the first of a
  // month that gives day 0, which the conversion to `sys_days` turns into the last day of the
  // previous month: 2030-06-01 becomes 2030-05-31T18:30:00.000Z.
  const std::chrono::sys_days at{std::chrono::year{y} / m / (d - 1)};
  const std::chrono::year_month_day before{at};
  char text[40];
  // The same fixed-width form, milliseconds included, as the seeded `created_at` values, so
  // comparing the texts in SQL compares the times.
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT18:30:00.000Z", static_cast<int>(before.year()),
                static_cast<unsigned>(before.month()), static_cast<unsigned>(before.day()));
  return text;
}

json period_args() {
  json out = json::array();
  for (const auto& p : periods) {
    // A period without bounds is sent as null, not left out, so the answers keep the same
    // positions as `periods`.
    if (!p.from_day) {
      out.push_back(nullptr);
      continue;
    }
    // Each period carries both forms because the figures need both: appointments are stored by
    // local day, patients and invoices by UTC instant.
    out.push_back({{"days", {p.from_day, p.until_day}},
                   {"instants", {instant_of(p.from_day), instant_of(p.until_day)}}});
  }
  return out;
}

TEST_F(dashboard_cards_figures, count_each_period_as_sql_does_for_the_root_and_the_branch) {
  // What is still owed, invoice by invoice. The inner `max` stops a discount from taking an
  // invoice below zero; the outer one stops an overpaid invoice from lowering what others owe. An
  // invoice of 400 paid in full with a fixed discount of 10 gives 390 - 400, which counts as 0 and
  // not as -10.
  const std::string owed =
      "SELECT total(max(0, max(0, total_amount - coalesce((SELECT sum(CASE WHEN d.discount_type "
      "= 'percent' THEN i.total_amount * d.amount / 100 ELSE d.amount END) FROM "
      "invoice_discounts AS d WHERE d.invoice_id = i.id), 0)) - paid_amount)) FROM invoices AS i "
      "WHERE clinic_id = ?";
  // alice at the root; bob at the branch, whose patients and invoices are the root's.
  for (const auto& [who, visits] : {std::pair{"alice", "A"}, std::pair{"bob", "A1"}}) {
    SCOPED_TRACE(who);
    // Patients and invoices are checked against the root for both users; only appointments follow
    // the clinic the user works at.
    const std::string root = clinics_["A"], clinic = clinics_[visits];
    auto cards = rpc("dashboard_cards", {{"p_periods", period_args()}}, who);
    // The debt is one figure for all time, outside the periods.
    EXPECT_NEAR(cards["outstanding"].get<double>(), real(owed, {root}), 1e-6);
    // Stops here on a wrong size, as the loop indexes the answer by period.
    ASSERT_EQ(cards["periods"].size(), std::size(periods));
    for (std::size_t i = 0; i < std::size(periods); ++i) {
      SCOPED_TRACE(periods[i].name);
      const auto& got = cards["periods"][i];
      // With no bounds the condition stays "1", which is true for each row, and the clinic is the
      // only parameter.
      std::string days = "1", instants = "1";
      // Parameters are bound in the order of the question marks, so the clinic stays first and the
      // bounds are appended.
      std::vector<store::value> day_args{clinic}, instant_args{root};
      if (periods[i].from_day) {
        days = "date >= ? AND date < ?";
        instants = "created_at >= ? AND created_at < ?";
        day_args.insert(day_args.end(), {periods[i].from_day, periods[i].until_day});
        instant_args.insert(instant_args.end(),
                            {instant_of(periods[i].from_day), instant_of(periods[i].until_day)});
      }
      EXPECT_EQ(
          got["patients"],
          count("SELECT count(*) FROM patients WHERE clinic_id = ? AND " + instants, instant_args));
      // Cancelled and no-show appointments count as booked.
      EXPECT_EQ(
          got["appointments"],
          count("SELECT count(*) FROM appointments WHERE clinic_id = ? AND " + days, day_args));
      // A tolerance, because sums of fractions can differ in the last digits with the order of
      // adding.
      EXPECT_NEAR(
          got["revenue"].get<double>(),
          real("SELECT total(paid_amount) FROM invoices WHERE clinic_id = ? AND " + instants,
               instant_args),
          1e-6);
    }
    // Guards against both sides agreeing on zero: five appointments fall on 15 June at A and at A1
    // alike.
    EXPECT_GT(cards["periods"][0]["appointments"], 0);
    EXPECT_GT(cards["periods"][2]["revenue"], 0);
  }
  // carol's clinic B counts its own rows alone.
  auto b = rpc("dashboard_cards", {{"p_periods", {nullptr}}}, "carol");
  EXPECT_EQ(b["periods"][0]["patients"], 400);
  EXPECT_EQ(b["periods"][0]["appointments"], 600);
}

TEST_F(dashboard_cards_figures, refuse_bad_periods_and_callers_without_the_dashboard) {
  // A well-formed period, so that each bad one below differs from it in a single respect.
  const json good = {{"days", {"2030-06-15", "2030-06-16"}},
                     {"instants", {"2030-06-14T18:30:00.000Z", "2030-06-15T18:30:00.000Z"}}};
  for (const json& bad :
       {json(), json::array(), json("today"), json(std::vector<json>(8, nullptr)),
        json{{{"days", {"2030-06-16", "2030-06-15"}}, {"instants", good["instants"]}}},
        json{{{"days", good["days"]}}},
        json{{{"days", {"2030-06-15", std::string(41, '2')}}, {"instants", good["instants"]}}},
        json{{{"days", {"2030-06-15", 7}}, {"instants", good["instants"]}}}}) {
    // The JSON null in the list stands for a call without `p_periods` at all. The other cases are
    // an empty list, a plain text, eight periods (five are accepted above), days in reverse,
    // missing instants, a day of 41 characters and a day given as a number.
    json args = json::object();
    if (!bad.is_null()) args["p_periods"] = bad;
    rpc("dashboard_cards", args, "alice", 400);
  }
  rpc("dashboard_cards", {{"p_periods", {good}}}, "", 401);
  receptionist();
  // Must come before the grant: membership of A alone does not open the dashboard.
  rpc("dashboard_cards", {{"p_periods", {good}}}, "rita", 403);
  grant("dashboard");
  EXPECT_EQ(rpc("dashboard_cards", {{"p_periods", {nullptr}}}, "rita")["periods"][0]["patients"],
            400);
}

// ---- the month view's days ----

class calendar_days_figures : public page_figures {
 protected:
  void SetUp() override {
    page_figures::SetUp();
    // Returns the new doctor's id.
    const auto doctor = [&](const char* where, const char* name) {
      return raw("INSERT INTO doctors (clinic_id, name) VALUES (?, ?) RETURNING id",
                 {clinics_[where], name});
    };
    d1_ = doctor("A", "Asha");
    d2_ = doctor("A", "Ravi");
    // A doctor of another clinic is not on A's team list: its appointments are unassigned.
    foreign_ = doctor("B", "Bina");
    patient_ = patient("A", "Meena", "9800000001");
    // Days of 0 to 6 appointments (the day's number modulo 7), written latest first so stored order
    // is not time order; every status, the cancelled included; one without a time.
    const std::vector<store::value> doctors{d1_, d2_, store::value{}, foreign_};
    for (int day = 1; day <= 12; ++day) {
      // Counts down, so the latest time is inserted first. 5 June gets five appointments; 7 June
      // gets none, since `k` starts at -1.
      for (int k = day % 7 - 1; k >= 0; --k) {
        char date[16], time[8];
        std::snprintf(date, sizeof date, "2030-06-%02d", day);
        // Half-hour slots from 09:00: `k` = 3 gives 10:30.
        std::snprintf(time, sizeof time, "%02d:%02d", 9 + k / 2, (k % 2) * 30);
        // The doctor rotates through Asha, Ravi, none and Bina by `(k + day) % 4`. The one
        // appointment without a time is on 5 June with `k` = 3, so it is Asha's, as 8 % 4 is 0.
        raw("INSERT INTO appointments (clinic_id, patient_id, doctor_id, date, time, status) "
            "VALUES (?, ?, ?, ?, ?, ?)",
            {clinics_["A"], patient_, doctors[static_cast<std::size_t>(k + day) % 4], date,
             day == 5 && k == 3 ? store::value{} : store::value{std::string(time)},
             k % 3 == 0 ? "cancelled" : "confirmed"});
      }
    }
    // At 08:00 these come before A's first slot of 09:00, so if one leaked into A's 3 June it
    // would change both the count and the first card.
    for (const char* other : {"A1", "B"})
      raw("INSERT INTO appointments (clinic_id, patient_id, date, time) VALUES (?, ?, "
          "'2030-06-03', '08:00')",
          {clinics_[other], patient_});
  }

  std::string d1_, d2_, foreign_, patient_;
};

TEST_F(calendar_days_figures, count_each_day_and_give_its_first_cards_through_the_filter) {
  const std::string a = clinics_["A"];
  struct filter_case {
    const char* name;
    // Doctor ids, or the word "unassigned" for appointments with no doctor on the clinic's own
    // list.
    json hidden;
    std::string shown_sql;  // which of A's appointments the filter leaves
  };
  // Hiding Asha needs the `coalesce`: a NULL doctor compared with her id gives NULL, and the
  // unassigned rows would drop out too. Hiding the unassigned keeps only A's two doctors, so it
  // removes Bina's appointments along with those that have no doctor.
  const std::vector<filter_case> cases = {
      {"everyone", json::array(), "1"},
      {"Asha hidden", {d1_}, "coalesce(doctor_id, '') != '" + d1_ + "'"},
      {"unassigned hidden", {"unassigned"}, "doctor_id IN ('" + d1_ + "', '" + d2_ + "')"},
      {"all hidden", {d1_, d2_, "unassigned"}, "0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Six whole weeks, 42 days, as a month grid spans them, reaching past the seeded days at both
    // ends. `p_cards` is left out, so the default number of cards is tested too.
    auto got = rpc("calendar_days",
                   {{"p_from", "2030-05-26"}, {"p_to", "2030-07-06"}, {"p_hidden", c.hidden}});
    std::vector<json> expected;
    for (int day = 1; day <= 12; ++day) {
      char date[16];
      std::snprintf(date, sizeof date, "2030-06-%02d", day);
      const std::string where = "clinic_id = ? AND date = ? AND " + c.shown_sql;
      const auto n = count("SELECT count(*) FROM appointments WHERE " + where, {a, date});
      // A day with nothing to show is absent from the answer, not listed with a zero. With Asha
      // hidden this drops 8 June, whose single appointment is hers.
      if (n == 0) continue;
      json ids = json::array();
      // By default a day carries at most two cards, while its count covers them all. SQLite sorts
      // NULL first, so on 5 June the appointment without a time leads, followed by the one at
      // 09:00.
      for (int k = 0; k < std::min<std::int64_t>(n, 2); ++k)
        ids.push_back(raw(
            "SELECT id FROM appointments WHERE " + where + " ORDER BY time, rowid LIMIT 1 OFFSET ?",
            {a, date, std::int64_t{k}}));
      expected.push_back({{"date", date}, {"count", n}, {"ids", ids}});
    }
    ASSERT_EQ(got["days"].size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      const auto& day = got["days"][i];
      EXPECT_EQ(day["date"], expected[i]["date"]);
      EXPECT_EQ(day["count"], expected[i]["count"]);
      // Compared as a list, so the order of the cards is checked as well as which ones they are.
      json ids = json::array();
      for (const auto& card : day["cards"]) ids.push_back(card["id"]);
      EXPECT_EQ(ids, expected[i]["ids"]) << day["date"];
    }
  }

  // A card carries what the card and its popover draw; a foreign doctor's name is not shown.
  auto june =
      rpc("calendar_days", {{"p_from", "2030-06-01"}, {"p_to", "2030-06-12"}, {"p_cards", 6}});
  // Proves that the branch for a foreign doctor below was reached; without it the test would pass
  // if no such card came back.
  bool saw_foreign = false;
  for (const auto& day : june["days"]) {
    // The busiest day, 6 June, has six appointments, so six cards leave none out.
    EXPECT_EQ(day["cards"].size(), day["count"]);
    for (const auto& card : day["cards"]) {
      EXPECT_EQ(card["patients"], (json{{"name", "Meena"}, {"phone", "9800000001"}}));
      EXPECT_EQ(card["patient_id"], patient_);
      EXPECT_TRUE(card["status"] == "cancelled" || card["status"] == "confirmed");
      // The appointment keeps its doctor's id; only the name is withheld.
      if (card["doctor_id"] == foreign_) {
        saw_foreign = true;
        EXPECT_TRUE(card["doctors"].is_null());
      } else if (card["doctor_id"] == d1_) {
        EXPECT_EQ(card["doctors"], (json{{"name", "Asha"}}));
      }
    }
  }
  EXPECT_TRUE(saw_foreign);
  // Without cards, the counts alone.
  auto counts =
      rpc("calendar_days", {{"p_from", "2030-06-05"}, {"p_to", "2030-06-05"}, {"p_cards", 0}});
  ASSERT_EQ(counts["days"].size(), 1u);
  EXPECT_EQ(counts["days"][0]["count"], 5);
  EXPECT_TRUE(counts["days"][0]["cards"].empty());
  // The branch member sees the branch's day; clinic B its own.
  for (const char* who : {"bob", "carol"}) {
    auto other = rpc("calendar_days", {{"p_from", "2030-06-01"}, {"p_to", "2030-06-30"}}, who);
    // Only the one appointment on 3 June belongs to each of these clinics, although its patient is
    // A's.
    ASSERT_EQ(other["days"].size(), 1u) << who;
    EXPECT_EQ(other["days"][0]["count"], 1);
  }
}

TEST_F(calendar_days_figures, refuse_bad_days_and_callers_without_the_calendar) {
  const json from_to = {{"p_from", "2030-06-01"}, {"p_to", "2030-06-30"}};
  struct bad_case {
    const char* name;
    json args;
  };
  // Some cases sit just past what is accepted elsewhere: 30 February has the right form but does
  // not exist, a whole year goes beyond the 42 days read above, and 11 cards exceed the six asked
  // for there. The hidden list must be a list, and its entries must be text.
  const std::vector<bad_case> cases = {
      {"no days", json::object()},
      {"not a day", {{"p_from", "2030-02-30"}, {"p_to", "2030-03-01"}}},
      {"a time", {{"p_from", "2030-06-01T00:00"}, {"p_to", "2030-06-30"}}},
      {"backwards", {{"p_from", "2030-06-30"}, {"p_to", "2030-06-01"}}},
      {"a year", {{"p_from", "2030-01-01"}, {"p_to", "2030-12-31"}}},
      {"hidden not a list", {{"p_from", "2030-06-01"}, {"p_to", "2030-06-30"}, {"p_hidden", "d1"}}},
      {"a hidden number", {{"p_from", "2030-06-01"}, {"p_to", "2030-06-30"}, {"p_hidden", {1}}}},
      {"too many cards", {{"p_from", "2030-06-01"}, {"p_to", "2030-06-30"}, {"p_cards", 11}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    rpc("calendar_days", c.args, "alice", 400);
  }
  rpc("calendar_days", from_to, "", 401);
  receptionist();
  // A right to another module must not open the calendar, so the refusal is checked while she
  // already holds one.
  grant("dashboard");
  rpc("calendar_days", from_to, "rita", 403);
  grant("appointments");
  EXPECT_FALSE(rpc("calendar_days", from_to, "rita")["days"].empty());
}

// A month overtaken by the next click: its read stops rather than counting a busy month for
// nobody. The same month read for a client still there is whole.
TEST_F(calendar_days_figures, stop_counting_once_the_client_has_gone) {
  // 3000 appointments spread over 1 to 28 July, about 107 a day, all inside the range read below.
  raw("INSERT INTO appointments (clinic_id, patient_id, date, time) SELECT ?, ?, "
      "printf('2030-07-%02d', 1 + x % 28), '09:00' FROM (WITH RECURSIVE n(x) AS (SELECT 0 "
      "UNION ALL SELECT x + 1 FROM n WHERE x < 2999) SELECT x FROM n)",
      {clinics_["A"], patient_});
  const json july = {{"p_from", "2030-07-01"}, {"p_to", "2030-07-31"}};
  // The client still present goes first, which shows that the same request succeeds when only the
  // flag differs.
  for (const bool gone : {false, true}) {
    SCOPED_TRACE(gone ? "gone" : "there");
    // Built by hand and not through `rpc`, because the flag has to be set on the request before it
    // is dispatched. It is already true when the second read begins, so the outcome does not
    // depend on timing.
    auto req = request("POST", "/rest/v1/rpc/calendar_days", "alice", july.dump());
    req.gone = std::make_shared<const std::atomic<bool>>(gone);
    auto r = router_.dispatch(req);
    if (gone) {
      EXPECT_EQ(r.status, 503) << r.body;
      EXPECT_EQ(body(r)["code"], "57014");
      continue;
    }
    ASSERT_EQ(r.status, 200) << r.body;
    std::int64_t total = 0;
    // Held in a variable because a range-for over a member of a temporary does not keep the
    // temporary alive before C++23.
    const json answer = body(r);
    for (const auto& day : answer["days"]) total += day["count"].get<std::int64_t>();
    EXPECT_EQ(total, 3000);
  }
}

}  // namespace
}  // namespace veltrano::rpc
