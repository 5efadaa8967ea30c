// The dashboard's sheets as the server counts them: every figure against the stored rows, and
// the pages of each list, read one after the other, against the whole list.
#include "rpc/dashboard_sheets.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "rest/rest_world.h"

namespace veltrano::rpc {
namespace {

using rest::testing::json;

// Clinic A (alice's current clinic) with two years of rows, and clinic B's rows beside them,
// which no figure of A may count.
class dashboard_sheets : public rest::testing::rest_world {
 protected:
  // Patients go in first because appointments and invoices find theirs by name, and discounts last
  // because they pick from stored invoices. Each clinic gets 730 patients, one a day back from
  // 2030-06-15, 2200 appointments back from 2030-07-10, and 900 invoices. The i % 700 and i % 600
  // lookups stay below 730, so each finds a patient.
  void SetUp() override {
    rest_world::SetUp();
    register_dashboard_procedures(procedures_);
    // Both clinics get the same rows under the same names, so a figure that forgot its clinic
    // filter would come out doubled, such as 4400 appointments in place of 2200.
    for (const char* where : {"A", "B"}) {
      raw("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 729) "
          "INSERT INTO patients (clinic_id, name, phone, age, created_at) SELECT ?, "
          "'Patient ' || i, '98' || printf('%08d', i), 20 + i % 50, strftime('%Y-%m-%dT%H:%M:%fZ', "
          "'2030-06-15T10:00:00.000Z', '-' || i || ' days') FROM n",
          {clinics_[where]});
      // Three visits a day; a tenth no-show, some spelt as older rows spell them.
      raw("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 2199) "
          "INSERT INTO appointments (clinic_id, patient_id, date, time, status) SELECT ?1, "
          "(SELECT id FROM patients WHERE clinic_id = ?1 AND name = 'Patient ' || (i % 700)), "
          "date('2030-07-10', '-' || (i / 3) || ' days'), printf('%02d:00', 9 + i % 3), CASE "
          "WHEN i % 20 = 0 THEN 'no_show' WHEN i % 20 = 10 THEN 'No-Show' WHEN i % 7 = 0 THEN "
          "'cancelled' ELSE 'completed' END FROM n",
          {clinics_[where]});
      // Invoices: paid, half paid, unpaid and drafts, with decimals.
      raw("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 899) "
          "INSERT INTO invoices (clinic_id, patient_id, invoice_number, total_amount, "
          "paid_amount, status, payment_method, created_at) SELECT ?1, (SELECT id FROM patients "
          "WHERE clinic_id = ?1 AND name = 'Patient ' || (i % 600)), 'INV-' || i, 500 + (i % 9) "
          "* 125.5, CASE i % 4 WHEN 0 THEN 500 + (i % 9) * 125.5 WHEN 1 THEN 200 ELSE 0 END, "
          "CASE i % 4 WHEN 0 THEN 'paid' WHEN 1 THEN 'partial' WHEN 2 THEN 'pending' ELSE 'draft' "
          "END, CASE i % 3 WHEN 0 THEN 'UPI' ELSE 'Cash' END, strftime('%Y-%m-%dT%H:%M:%fZ', "
          "'2030-06-15T08:00:00.000Z', '-' || (i * 19 / 24) || ' days', '-' || (i % 5) || ' "
          "hours') FROM n",
          {clinics_[where]});
    }
    // Discounts on A's unpaid invoices: fixed, a percent, and one that leaves nothing owed.
    raw("INSERT INTO invoice_discounts (invoice_id, amount, discount_amount, discount_value, "
        "value, discount_type) SELECT id, 50, 50, 50, 50, 'fixed' FROM invoices WHERE clinic_id = "
        "? AND status = 'pending' AND rowid % 3 = 0",
        {clinics_["A"]});
    // The amount is a percentage here: a partly paid invoice of 625.5 loses 78.1875 and, with 200
    // paid, owes 347.3125. The same number fills all four value columns, so the result does not
    // hang on which one is read.
    raw("INSERT INTO invoice_discounts (invoice_id, amount, discount_amount, discount_value, "
        "value, discount_type) SELECT id, 12.5, 12.5, 12.5, 12.5, 'percent' FROM invoices WHERE "
        "clinic_id = ? AND status = 'partial' AND rowid % 5 = 0",
        {clinics_["A"]});
    // The largest total is 500 + 8 * 125.5 = 1504, so this discount takes the debt below zero
    // unless it is clamped. A pending invoice whose rowid divides by 21 also has the fixed 50, so
    // discounts have to be summed.
    raw("INSERT INTO invoice_discounts (invoice_id, amount, discount_amount, discount_value, "
        "value, discount_type) SELECT id, 100000, 100000, 100000, 100000, 'fixed' FROM invoices "
        "WHERE clinic_id = ? AND status = 'pending' AND rowid % 7 = 0",
        {clinics_["A"]});
  }

  // Uses EXPECT because a gtest ASSERT cannot stand in a function that returns a value. A wrong
  // status is therefore reported and the body is still returned. Tests of refusals pass their
  // status and ignore the body.
  json sheet(json args, const std::string& who = "alice", int status = 200) {
    auto r = call("POST", "/rest/v1/rpc/dashboard_sheet", who, args.dump());
    EXPECT_EQ(r.status, status) << args.dump() << " " << r.body;
    return body(r);
  }

  // The query must yield a number, since stod throws on text that holds none. A sum over no rows
  // is NULL, which is why queries whose range might be empty wrap it in coalesce.
  double real(const std::string& sql, std::vector<store::value> params = {}) {
    return std::stod(raw("SELECT CAST((" + sql + ") AS TEXT)", std::move(params)));
  }

  // Every row of the list, read a page at a time as the sheet's list scrolls.
  std::vector<json> every_page(json args, std::int64_t listed) {
    std::vector<json> rows;
    args["p_figures"] = false;
    args["p_limit"] = 40;
    // Reads on until a page starts at or past the expected end, so rows beyond the counted ones
    // would be collected and noticed. With 50 listed the offsets are 0, 40 and 80; with none
    // listed one page is still read.
    for (std::int64_t offset = 0; offset < listed + 40; offset += 40) {
      args["p_offset"] = offset;
      auto page = sheet(args);
      EXPECT_FALSE(page.contains("figures"));
      for (auto& row : page["rows"]) rows.push_back(row);
    }
    return rows;
  }

  // What each invoice of A owes, as the screens work it out, in SQL.
  const std::string owed_sql =
      "max(0, max(0, total_amount - coalesce((SELECT sum(CASE WHEN d.discount_type = 'percent' "
      "THEN i.total_amount * d.amount / 100 ELSE d.amount END) FROM invoice_discounts AS d "
      "WHERE d.invoice_id = i.id), 0)) - paid_amount)";
};

// Twelve months of 2029-07 to 2030-06 as bounds of the stored form of each column.
json month_bounds(bool days) {
  json out = json::array();
  // Thirteen bounds enclose twelve months, the last bound being the open end of June 2030.
  for (int m = 0; m <= 12; ++m) {
    const int month = 7 + m;
    char text[40];
    // Taking 1 off before dividing keeps December in its own year: month 12 gives 2029-12, month
    // 13 gives 2030-01 and month 19 gives 2030-07.
    std::snprintf(text, sizeof text, "%04d-%02d-01", 2029 + (month - 1) / 12, (month - 1) % 12 + 1);
    // Appointments store a bare day and the other tables a full timestamp. Bounds compare as text,
    // so each has to take the form of its column.
    out.push_back(days ? std::string(text) : std::string(text) + "T00:00:00.000Z");
  }
  return out;
}

TEST_F(dashboard_sheets, patients_and_appointments_are_counted_over_every_row) {
  const std::string a = clinics_["A"];
  auto p = sheet({{"p_kind", "patients"},
                  {"p_from", "2030-06-01T00:00:00.000Z"},
                  {"p_until", "2030-07-01T00:00:00.000Z"},
                  {"p_recent_from", "2030-05-16T10:00:00.000Z"},
                  {"p_bounds", month_bounds(false)}});
  const auto& f = p["figures"];
  EXPECT_EQ(f["total"], count("SELECT count(*) FROM patients WHERE clinic_id = ?", {a}));
  // The bare day sorts before any timestamp of that day, so this selects the same rows as the
  // midnight bounds sent above.
  EXPECT_EQ(f["listed"], count("SELECT count(*) FROM patients WHERE clinic_id = ? AND created_at "
                               ">= '2030-06-01' AND created_at < '2030-07-01'",
                               {a}));
  // The lower bound is inclusive: patient 30 was created at exactly this instant and counts, which
  // makes 31.
  EXPECT_EQ(f["recent"], count("SELECT count(*) FROM patients WHERE clinic_id = ? AND created_at "
                               ">= '2030-05-16T10:00:00.000Z'",
                               {a}));
  ASSERT_EQ(f["series"].size(), 12u);
  // The months together must equal the whole year, so a patient dropped or counted twice at a
  // month's edge would show.
  std::int64_t in_year = 0;
  for (const auto& n : f["series"]) in_year += n.get<std::int64_t>();
  EXPECT_EQ(in_year, count("SELECT count(*) FROM patients WHERE clinic_id = ? AND created_at >= "
                           "'2029-07-01' AND created_at < '2030-07-01'",
                           {a}));
  // The last bar is June 2030, the same range as p_from to p_until.
  EXPECT_EQ(f["series"][11], f["listed"]);
  // Patients 0 to 14 fall in June, one a day from the 15th back to the 1st, and they fit on the
  // first page.
  ASSERT_EQ(p["rows"].size(), 15u);
  EXPECT_EQ(p["rows"][0]["name"], "Patient 0");

  // All time: every appointment, paged newest first with none twice.
  auto ap = sheet({{"p_kind", "appointments"},
                   {"p_attended_until", "2030-06-16"},
                   {"p_bounds", month_bounds(true)}});
  const auto& g = ap["figures"];
  EXPECT_EQ(g["total"], 2200);
  EXPECT_EQ(g["listed"], 2200);
  // The cut leaves out the 25 days from 2030-06-16 to 2030-07-10 at three visits each, so 2125
  // remain. Status plays no part, and cancelled visits and no-shows are in this number.
  EXPECT_EQ(g["attended"], count("SELECT count(*) FROM appointments WHERE clinic_id = ? AND date "
                                 "< '2030-06-16'",
                                 {a}));
  // Folding case and hyphen makes 'No-Show' equal 'no_show'. Matching only one spelling would find
  // half of them.
  EXPECT_EQ(g["no_shows"],
            count("SELECT count(*) FROM appointments WHERE clinic_id = ? AND date < '2030-06-16' "
                  "AND replace(lower(status), '-', '_') = 'no_show'",
                  {a}));
  auto rows = every_page({{"p_kind", "appointments"}}, 2200);
  ASSERT_EQ(rows.size(), 2200u);
  // As many distinct ids as rows means that no appointment came back on two pages, and with 2200
  // stored, that none was skipped.
  std::set<std::string> ids;
  for (const auto& r : rows) ids.insert(r["id"].get<std::string>());
  EXPECT_EQ(ids.size(), 2200u);
  // The newest day has visits at 09:00, 10:00 and 11:00, so the time must sort downwards as well
  // as the date.
  EXPECT_EQ(rows.front()["time"], "11:00");
  EXPECT_TRUE(rows.front()["patient_name"].is_string());
}

// A bound that looks like a number ("2030") is text as every bound is: the list holds the rows
// its figures count, for every sheet.
TEST_F(dashboard_sheets, the_list_holds_what_its_figures_count_for_bounds_that_look_like_numbers) {
  // A null leaves that side open. As text, "2030.5" sorts after "2030-07-10" because '-' comes
  // before '.', so that case lists nothing, while "1e3" to "3e3" takes in every date that starts
  // with 2. Read as numbers, these bounds could select other rows.
  const struct {
    const char* kind;
    json from, until;
  } cases[] = {
      {"patients", "2030", "2031"},  {"appointments", "2030", "2031"},
      {"revenue", "2029", "2030"},   {"outstanding", "2029", "2031"},
      {"patients", nullptr, "2030"}, {"appointments", "2030.5", nullptr},
      {"revenue", "1e3", "3e3"},     {"outstanding", " 2030", "2031 "},
  };
  for (const auto& c : cases) {
    const json args{{"p_kind", c.kind}, {"p_from", c.from}, {"p_until", c.until}};
    const auto listed = sheet(args)["figures"]["listed"].get<std::int64_t>();
    EXPECT_EQ(static_cast<std::int64_t>(every_page(args, listed).size()), listed) << args.dump();
  }
  // Text order: every stored 2030 day is at or after "2030" and before "2031".
  EXPECT_EQ(sheet({{"p_kind", "appointments"},
                   {"p_from", "2030"},
                   {"p_until", "2031"}})["figures"]["listed"],
            count("SELECT count(*) FROM appointments WHERE clinic_id = ? AND date LIKE '2030-%'",
                  {clinics_["A"]}));
}

TEST_F(dashboard_sheets, money_is_counted_exactly_and_the_unpaid_list_runs_most_owed_first) {
  const std::string a = clinics_["A"];
  auto rev = sheet({{"p_kind", "revenue"}, {"p_bounds", month_bounds(false)}});
  const auto& f = rev["figures"];
  // Payments and totals are multiples of one half, which a double holds exactly, so these sums
  // gather no rounding error and need no loose tolerance.
  EXPECT_DOUBLE_EQ(f["paid"].get<double>(),
                   real("SELECT sum(paid_amount) FROM invoices WHERE clinic_id = ?", {a}));
  EXPECT_DOUBLE_EQ(f["billed"].get<double>(),
                   real("SELECT sum(total_amount) FROM invoices WHERE clinic_id = ?", {a}));
  // No status is filtered out, so a draft counts as owing its full total. The expression refers to
  // i.id and i.total_amount, so each query that uses it must name the table "invoices AS i".
  EXPECT_NEAR(f["owed"].get<double>(),
              real("SELECT sum(" + owed_sql + ") FROM invoices AS i WHERE clinic_id = ?", {a}),
              1e-6);
  // The revenue list holds only invoices with some money paid, the paid and the partial ones,
  // which is 450 of the 900.
  EXPECT_EQ(f["listed"],
            count("SELECT count(*) FROM invoices WHERE clinic_id = ? AND paid_amount > 0", {a}));
  auto paid_rows = every_page({{"p_kind", "revenue"}}, f["listed"]);
  EXPECT_EQ(static_cast<std::int64_t>(paid_rows.size()), f["listed"].get<std::int64_t>());
  // INV-0 is stamped 2030-06-15T08:00 and INV-1 an hour earlier, so the newest payment leads the
  // list.
  EXPECT_EQ(paid_rows.front()["invoice_number"], "INV-0");

  // Aging: bounds of created_at from over 90 days to under 30 days old.
  const json aging = {nullptr, "2030-03-17T10:00:00.001Z", "2030-04-16T10:00:00.001Z",
                      "2030-05-16T10:00:00.001Z", nullptr};
  auto out = sheet({{"p_kind", "outstanding"}, {"p_bounds", aging}});
  const auto& o = out["figures"];
  EXPECT_NEAR(o["owed"].get<double>(), f["owed"].get<double>(), 1e-9);
  EXPECT_EQ(o["unpaid"],
            count("SELECT count(*) FROM invoices AS i WHERE clinic_id = ? AND " + owed_sql + " > 0",
                  {a}));
  // With neither p_from nor p_until given, the list covers all that is unpaid.
  EXPECT_EQ(o["listed"], o["unpaid"]);
  // Five bounds make four bars, and the null at each end leaves the outer two open. Each invoice
  // therefore falls in one bar, and the bars add up to the whole debt.
  double aged = 0;
  for (const auto& v : o["series"]) aged += v.get<double>();
  EXPECT_NEAR(aged, o["owed"].get<double>(), 1e-6);
  EXPECT_NEAR(o["series"][0].get<double>(),
              real("SELECT coalesce(sum(" + owed_sql +
                       "), 0) FROM invoices AS i WHERE clinic_id = ? AND created_at < "
                       "'2030-03-17T10:00:00.001Z'",
                   {a}),
              1e-6);
  auto unpaid = every_page({{"p_kind", "outstanding"}}, o["listed"]);
  ASSERT_EQ(static_cast<std::int64_t>(unpaid.size()), o["listed"].get<std::int64_t>());
  // Totals take only nine values, so many invoices owe the same amount. If ties were ordered
  // differently from one page to the next, an invoice could appear twice and another be missed,
  // and the set would come out smaller than the list.
  std::set<std::string> ids;
  for (std::size_t i = 0; i < unpaid.size(); ++i) {
    ids.insert(unpaid[i]["id"].get<std::string>());
    if (i > 0) {
      // Equal neighbours are allowed. The rows are joined across pages, so the order is checked
      // over page edges as well.
      EXPECT_LE(unpaid[i]["owed"].get<double>(), unpaid[i - 1]["owed"].get<double>());
    }
  }
  EXPECT_EQ(ids.size(), unpaid.size());

  // One bar: the invoices 30 to 60 days old.
  auto bar = sheet({{"p_kind", "outstanding"},
                    {"p_from", aging[2]},
                    {"p_until", aging[3]},
                    {"p_bounds", aging}});
  // Bar 2 runs from aging[2] to aging[3], the same range the list is narrowed to, so it must keep
  // its full sum under that filter.
  EXPECT_NEAR(bar["figures"]["series"][2].get<double>(),
              real("SELECT coalesce(sum(" + owed_sql +
                       "), 0) FROM invoices AS i WHERE clinic_id = ? AND created_at >= ? AND "
                       "created_at < ?",
                   {a, aging[2].get<std::string>(), aging[3].get<std::string>()}),
              1e-6);
  // The range alone is not enough for the list: invoices in it that are settled, or discounted to
  // nothing, are left out.
  EXPECT_EQ(bar["figures"]["listed"],
            count("SELECT count(*) FROM invoices AS i WHERE clinic_id = ? AND created_at >= ? AND "
                  "created_at < ? AND " +
                      owed_sql + " > 0",
                  {a, aging[2].get<std::string>(), aging[3].get<std::string>()}));
}

TEST_F(dashboard_sheets, refuses_bad_arguments_and_callers_without_the_dashboard) {
  sheet({{"p_kind", "stock"}}, "alice", 400);
  // The limit has a ceiling below 1000; the pages of 40 read above are within it.
  sheet({{"p_kind", "patients"}, {"p_limit", 1000}}, "alice", 400);
  // A null bound is accepted at either end, as in the aging bars, but not between two others.
  sheet({{"p_kind", "patients"}, {"p_bounds", {"2030-01-01", nullptr, "2030-03-01"}}}, "alice",
        400);
  // 41 characters is too long for a bound, where the full timestamps used above take 24.
  sheet({{"p_kind", "patients"}, {"p_from", std::string(41, '2')}}, "alice", 400);
  sheet({{"p_kind", "patients"}}, "", 401);

  // A receptionist of A without the dashboard's read right.
  const std::string staff = receptionist("rita", "A");
  // The same request is refused and then accepted, with only the grant between them, so the read
  // right is what decides. No token at all gives 401 instead.
  sheet({{"p_kind", "patients"}}, "rita", 403);
  grant_read(staff, "A", "dashboard");
  // 730 is clinic A's patients alone, so the grant opens no rows of B.
  EXPECT_EQ(sheet({{"p_kind", "patients"}}, "rita")["figures"]["total"], 730);
}

}  // namespace
}  // namespace veltrano::rpc
