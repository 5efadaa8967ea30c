#include "functions/report_functions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "functions/clinic_zone.h"
#include "functions/otp_stand_in.h"
#include "functions/report_csv.h"
#include "security/clinic_world.h"
#include "temp_dir.h"

namespace veltrano::functions {
namespace {

using nlohmann::json;

// The loops below run through these twelve kinds. EveryKindCoversFiveYears expects 12 stored
// reports after one pass, so a kind added here changes that number too.
constexpr const char* every_kind[] = {
    "monthly_revenue",      "outstanding_invoices", "payment_methods",   "expense_summary",
    "chair_utilization",    "patient_flow",         "staff_performance", "no_show_analysis",
    "treatment_completion", "procedure_breakdown",  "lab_orders",        "prescription_summary"};

class ReportFunctionsTest : public testing::clinic_world {
 protected:
  void SetUp() override {
    clinic_world::SetUp();
    // The expected days are Indian ones, five and a half hours ahead of UTC, so 18:30 UTC is
    // already midnight of the next day.
    ASSERT_TRUE(use_clinic_zone("Asia/Kolkata").ok());
    otp_ = std::make_unique<otp_stand_in>(whatsapp_, "key", otp_stand_in::options{});
    service::options opts;
    // The service asks the world for the time when it needs it, instead of keeping the value from
    // SetUp.
    opts.now = [this] { return now(); };
    opts.data_dir = files_.path();
    svc_ =
        std::make_unique<service>(db(), schema(), verifier_, mail_, whatsapp_, *otp_, "key", opts);
  }

  call as(const std::string& who, json body) { return call{claims_of(who), std::move(body), "1"}; }

  json report(const std::string& type, const std::string& from, const std::string& to,
              const std::string& where = "A") {
    return {{"report_type", type}, {"from", from}, {"to", to}, {"clinic_id", clinic(where)}};
  }

  // The file the report's row names.
  std::string file_of(const json& answer) {
    // The name on disk is not the storage path itself: stored_name derives it from the path and
    // the version kept in storage_objects, so the version is looked up first. A file that cannot
    // be opened gives an empty string, not an exception.
    const std::string path = answer["storage_path"];
    const std::string version = text(
        "SELECT file_version FROM storage_objects WHERE bucket = 'reports' AND path = ?", {path});
    std::ifstream in(files_.path() / "storage" / "reports" /
                     storage::file_tree::stored_name(path, version));
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  std::string patient(const std::string& name) {
    return insert(
        "INSERT INTO patients (clinic_id, name, phone) VALUES (?, ?, '9876543210') "
        "RETURNING id",
        {clinic("A"), name});
  }

  // The report files kept for clinic A.
  std::int64_t files_kept() {
    // Reports are filed under the clinic's id. A missing folder counts as no files, because
    // directory_iterator throws on a path that does not exist.
    const auto dir = files_.path() / "storage" / "reports" / clinic("A");
    if (!std::filesystem::exists(dir)) return 0;
    return std::distance(std::filesystem::directory_iterator(dir),
                         std::filesystem::directory_iterator());
  }
  // Needs the staging folder to exist, as is_empty throws when it does not.
  bool nothing_staged() { return std::filesystem::is_empty(files_.path() / "storage" / ".tmp"); }

  // Declared first and so destroyed last: it outlives svc_, which is declared at the end and goes
  // first.
  testkit::temp_dir files_;
  testing::recording_mailer mail_;
  testing::recording_whatsapp whatsapp_;
  auth::token_verifier verifier_{"secret-secret-secret-secret-secret"};
  std::unique_ptr<otp_stand_in> otp_;
  std::unique_ptr<service> svc_;
};

TEST_F(ReportFunctionsTest, RefusesBadRequestsAndCallersWithoutTheRight) {
  // The world grants the nurse every module right but staff; this test needs her without reports.
  exec(
      "DELETE FROM staff_permissions WHERE module = 'reports' AND staff_id IN "
      "(SELECT id FROM staff WHERE user_id = ? AND clinic_id = ?)",
      {user("nurse"), clinic("A")});
  // The first three requests fail on their content: an unknown kind, an end before its start, and
  // 30 February. The other three are well formed and fail on the caller, with 401 for no user and
  // 403 for one without the right.
  struct case_row {
    const char* who;
    json body;
    int status;
  } cases[] = {
      {"owner", report("weekly_gossip", "2025-01-01", "2025-01-31"), 400},
      {"owner", report("lab_orders", "2025-02-01", "2025-01-31"), 400},
      {"owner", report("lab_orders", "2025-02-30", "2025-03-01"), 400},
      {"", report("lab_orders", "2025-01-01", "2025-01-31"), 401},
      {"other", report("lab_orders", "2025-01-01", "2025-01-31"), 403},
      {"nurse", report("lab_orders", "2025-01-01", "2025-01-31"), 403},  // no reports right
  };
  for (const auto& c : cases) {
    auto a = generate_report(*svc_, as(c.who, c.body));
    EXPECT_EQ(a.status, c.status) << c.who << " " << c.body.dump() << " " << a.body.dump();
    EXPECT_TRUE(a.body.contains("error"));
  }
  EXPECT_EQ(generate_report(*svc_, as("owner", report("x", "2025-01-01", "2025-01-02"))).body,
            json({{"error", "Unknown report type."}}));
  // Seven requests have been refused by now, and none may have left a row.
  EXPECT_EQ(count("generated_reports"), 0);

  // Gives back reading alone, without can_write, and the request refused above then passes.
  exec(
      "INSERT INTO staff_permissions (staff_id, clinic_id, module, can_read) SELECT id, "
      "clinic_id, 'reports', 1 FROM staff WHERE user_id = ? AND clinic_id = ?",
      {user("nurse"), clinic("A")});
  EXPECT_EQ(
      generate_report(*svc_, as("nurse", report("lab_orders", "2025-01-01", "2025-01-31"))).status,
      200);
}

TEST_F(ReportFunctionsTest, CountsInstantsByTheLocalDayAndStoresTheFile) {
  // A spreadsheet would take this name as a formula. In the outstanding report below it must
  // appear with an apostrophe in front and its inner quotes doubled.
  const std::string p = patient("=HYPERLINK(\"http://x\")");
  // Finalized at 18:30 UTC on 31 January, which is midnight of 1 February in India, so the one-day
  // report for 1 February must list it.
  const std::string invoice = insert(
      "INSERT INTO invoices (clinic_id, patient_id, invoice_number, total_amount, paid_amount, "
      "status, finalized_at) VALUES (?, ?, 'INV-2025-0001', 1000, 300, 'partial', "
      "'2025-01-31T18:30:00.000Z') RETURNING id",
      {clinic("A"), p});
  // 23:59 on 31 January and 00:00 on 1 February in India.
  for (const char* at : {"2025-01-31T18:29:00.000Z", "2025-01-31T18:30:00.000Z"})
    exec(
        "INSERT INTO invoice_payments (invoice_id, amount, payment_method, paid_at) VALUES (?, "
        "150, 'UPI', ?)",
        {invoice, std::string(at)});

  auto revenue =
      generate_report(*svc_, as("owner", report("monthly_revenue", "2025-02-01", "2025-02-28")));
  ASSERT_EQ(revenue.status, 200) << revenue.body.dump();
  // Of the two payments of 150, the one at local midnight belongs to February, hence a count of 1
  // and 150.00 under UPI. Days cut by UTC would put both payments in January.
  EXPECT_EQ(file_of(revenue.body),
            "\"Month\",\"Payments received\",\"Count\",\"Cash\",\"UPI\",\"Card\",\"Bank "
            "Transfer\",\"Other\"\n\"2025-02\",\"150.00\",\"1\",\"0.00\",\"150.00\",\"0.00\","
            "\"0.00\",\"0.00\"");
  const std::string path = revenue.body["storage_path"];
  EXPECT_EQ(path, clinic("A") + "/" + revenue.body["id"].get<std::string>() + ".csv");
  EXPECT_EQ(text("SELECT report_name || '|' || category || '|' || period_from || '|' || "
                 "generated_by FROM generated_reports WHERE id = ?",
                 {revenue.body["id"].get<std::string>()}),
            "Monthly Revenue|Financial|2025-02-01|owner");
  EXPECT_EQ(
      text("SELECT owner_clinic_id FROM storage_objects WHERE bucket = 'reports' AND path = ?",
           {path}),
      clinic("A"));

  auto outstanding = generate_report(
      *svc_, as("owner", report("outstanding_invoices", "2025-02-01", "2025-02-01")));
  ASSERT_EQ(outstanding.status, 200);
  const std::string csv = file_of(outstanding.body);
  EXPECT_NE(csv.find("\"'=HYPERLINK(\"\"http://x\"\")\""), std::string::npos) << csv;
  // The closing 700.00 is what is left of the 1000 total after the 300 paid.
  EXPECT_NE(csv.find("\"2025-02-01\",\"1000.00\",\"0.00\",\"300.00\",\"700.00\""),
            std::string::npos)
      << csv;
}

TEST_F(ReportFunctionsTest, GuardsFormulaCells) {
  // A leading equals sign, plus, at sign or tab gets an apostrophe, but a minus before a plain
  // number does not, so -5.25 stays as it is. A formula that already has an apostrophe gets one
  // more, which keeps it distinct from the guarded form of the bare formula.
  struct case_row {
    const char* in;
    const char* out;
  } cases[] = {{"=1+1", "'=1+1"}, {"+91 98", "'+91 98"}, {"-5", "-5"},    {"-5.25", "-5.25"},
               {"@x", "'@x"},     {"\tx", "'\tx"},       {"'=x", "''=x"}, {"plain", "plain"}};
  for (const auto& c : cases) EXPECT_EQ(guard_formula_cell(c.in), c.out) << c.in;
  // A number needs digits on both sides of its point, so -5. and -.5 are guarded. Leading
  // apostrophes are looked past: two of them before -5 still leave a number, while 100,000 of them
  // before =x still hide a formula.
  const struct {
    std::string in;
    bool guarded;
  } edges[] = {{"-", true},
               {"-5.", true},
               {"-.5", true},
               {"+5.5.5", true},
               {"''-5", false},
               {"-" + std::string(100000, '7'), false},
               {std::string(100000, '\'') + "=x", true}};
  // The message shows eight characters of the input, since two of the inputs are about 100,000
  // long.
  for (const auto& e : edges)
    EXPECT_EQ(guard_formula_cell(e.in), e.guarded ? "'" + e.in : e.in) << e.in.substr(0, 8);
}

// A name of 100,001 characters that reads as a number, on a pending invoice: the outstanding
// report lists it as it is, and the reports after it still answer.
TEST_F(ReportFunctionsTest, AHugeNumericNameOnAnOpenInvoiceStillMakesTheReport) {
  // A minus and digits alone pass as a number, so the formula guard adds no apostrophe and the
  // exact name must be found between its quotes.
  const std::string name = "-" + std::string(100000, '9');
  exec(
      "INSERT INTO invoices (clinic_id, patient_id, invoice_number, finalized_at, status, "
      "total_amount) VALUES (?, ?, 'INV-9', '2025-02-01T06:00:00.000Z', 'pending', 700)",
      {clinic("A"), patient(name)});
  // The second round repeats the request on the same service, so harm left behind by the first
  // would show.
  for (int i = 0; i < 2; ++i) {
    auto a = generate_report(
        *svc_, as("owner", report("outstanding_invoices", "2025-02-01", "2025-02-01")));
    ASSERT_EQ(a.status, 200) << a.body.dump();
    EXPECT_NE(file_of(a.body).find("\"" + name + "\""), std::string::npos);
  }
}

// An empty clinic's report over every day there is: what it holds follows the clinic's data,
// not the range, and Chair Utilization lists the clinic's days from its opening to a quarter
// ahead.
TEST_F(ReportFunctionsTest, AnEmptyClinicsWidestReportIsSmall) {
  for (const char* type : every_kind) {
    auto a = generate_report(*svc_, as("owner", report(type, "0000-01-01", "9999-12-31")));
    ASSERT_EQ(a.status, 200) << type << " " << a.body.dump();
    const std::string csv = file_of(a.body);
    EXPECT_LE(csv.size(), 4096u) << type;
    if (std::string(type) == "chair_utilization") {
      // The file has no line break after its last row, so 91 breaks mean 92 lines: the header and
      // 91 days.
      EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 91);  // today and 90 days ahead
    }
  }
}

TEST_F(ReportFunctionsTest, SendsTheCustomReportOnlyWhereItMay) {
  auto body = [&](const std::string& where) {
    return json{{"clinic_id", clinic(where)},
                {"mode", "custom"},
                {"from", "2025-01-01"},
                {"to", "2025-01-31"}};
  };
  auto no_phone = send_custom_report(*svc_, as("owner", body("A1")));
  EXPECT_EQ(no_phone.status, 400) << no_phone.body.dump();
  EXPECT_EQ(send_custom_report(*svc_, as("other", body("A"))).status, 403);
  // The same right as generating a report: a member without it sends nothing.
  exec(
      "DELETE FROM staff_permissions WHERE module = 'reports' AND staff_id IN "
      "(SELECT id FROM staff WHERE user_id = ?)",
      {user("nurse")});
  auto no_right = send_custom_report(*svc_, as("nurse", body("A")));
  EXPECT_EQ(no_right.status, 403) << no_right.body.dump();
  EXPECT_TRUE(whatsapp_.sent.empty());

  // A preference row with whatsapp_enabled at 0 turns the event off for the clinic. The owner has
  // the right to send, so the answer is 409 and not 403.
  exec(
      "INSERT INTO notification_preferences (clinic_id, event_key, whatsapp_enabled) VALUES (?, "
      "'custom_range_report', 0)",
      {clinic("A")});
  auto off = send_custom_report(*svc_, as("owner", body("A")));
  EXPECT_EQ(off.status, 409);
  EXPECT_EQ(off.body["error"], "Selected-dates reports are switched off in notification settings.");
  EXPECT_TRUE(whatsapp_.sent.empty());

  exec("UPDATE notification_preferences SET whatsapp_enabled = 1", {});
  patient("Asha");
  // Month to date is sent without from and to, which the custom mode above carries.
  auto sent = send_custom_report(
      *svc_, as("owner", json{{"clinic_id", clinic("A")}, {"mode", "month_to_date"}}));
  ASSERT_EQ(sent.status, 200) << sent.body.dump();
  exec(
      "INSERT INTO staff_permissions (staff_id, clinic_id, module, can_read) SELECT id, "
      "clinic_id, 'reports', 1 FROM staff WHERE user_id = ? AND clinic_id = ?",
      {user("nurse"), clinic("A")});
  EXPECT_EQ(send_custom_report(*svc_, as("nurse", body("A"))).status, 200);
  // The owner's message and the nurse's, sent once her right is back. The four refused calls
  // before them added nothing.
  ASSERT_EQ(whatsapp_.sent.size(), 2u);
  EXPECT_EQ(whatsapp_.sent[0].to, "919800000001");
  EXPECT_EQ(whatsapp_.sent[0].template_name, "custom_range_report");
  // Asha, inserted just before the first send, is the one new patient of the month.
  EXPECT_EQ(whatsapp_.sent[0].variables["new_patients"], "1");
  // The log agrees with what was sent: two entries, and none for the refused calls.
  EXPECT_EQ(count("message_logs"), 2);
}

}  // namespace
}  // namespace veltrano::functions

namespace veltrano::functions {
namespace {

TEST_F(ReportFunctionsTest, EveryKindBuildsOnSeededRows) {
  const std::string p = patient("Ravi");
  exec(
      "INSERT INTO lab_orders (clinic_id, patient_id, lab_name, cost, status, created_at, "
      "received_at) VALUES (?, ?, 'Smile Lab', 800, 'received', '2025-01-02T05:00:00.000Z', "
      "'2025-01-05T05:00:00.000Z')",
      {clinic("A"), p});
  exec(
      "INSERT INTO appointments (clinic_id, patient_id, date, time, status) VALUES (?, ?, "
      "'2025-01-03', '10:30', 'no_show')",
      {clinic("A"), p});
  exec(
      "INSERT INTO prescriptions (clinic_id, patient_id, medications, created_at) VALUES (?, ?, "
      "'[{\"name\":\"Amoxicillin\"}]', '2025-01-03T05:00:00.000Z')",
      {clinic("A"), p});
  for (const char* type : every_kind) {
    auto a = generate_report(*svc_, as("owner", report(type, "2025-01-01", "2025-01-31")));
    EXPECT_EQ(a.status, 200) << type << " " << a.body.dump();
  }
  auto lab = generate_report(*svc_, as("owner", report("lab_orders", "2025-01-01", "2025-01-31")));
  // The order was created on 2 January and received on 5 January, which matches the closing 3.0.
  EXPECT_NE(file_of(lab.body).find("\"Smile Lab\",\"1\",\"0\",\"0\",\"0\",\"1\",\"0\",\"3.0\""),
            std::string::npos);
  auto meds = generate_report(
      *svc_, as("owner", report("prescription_summary", "2025-01-01", "2025-01-31")));
  EXPECT_NE(file_of(meds.body).find("\"Amoxicillin\",\"1\",\"1\""), std::string::npos);
}

// Five years of a busy clinic, written in a few statements: a patient a day, eight visits and
// four paid invoices a working day.
class FiveYearReportTest : public ReportFunctionsTest {
 protected:
  void SetUp() override {
    ReportFunctionsTest::SetUp();
    exec("INSERT INTO doctors (clinic_id, name) VALUES (?, 'Dr. Rao')", {clinic("A")});
    // n runs from 0 to 1825, which is 1,826 days from 2021-01-01 to 2025-12-31 with the leap day
    // of 2024. Five hours past midnight UTC is 10:30 in India, so the local day equals the date.
    // The prefix and five padded digits make a phone number of ten digits.
    exec(
        "WITH RECURSIVE d(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM d WHERE n < 1825) "
        "INSERT INTO patients (clinic_id, name, phone, created_at) SELECT ?, 'Patient ' || n, "
        "'98765' || printf('%05d', n), strftime('%Y-%m-%dT%H:%M:%fZ', '2021-01-01', n || ' days', "
        "'+5 hours') FROM d",
        {clinic("A")});
    // Joins the days, Sundays left out, with eight slots from 09:00 to 16:00. The slot at 16:00 is
    // a no-show, the one at 15:00 is cancelled and the six before are completed. The subtraction
    // rounds the day down to an even number: days 10 and 11 both go to Patient 10, and patients
    // with an odd number have no visit.
    exec(
        "WITH RECURSIVE d(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM d WHERE n < 1825), "
        "s(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM s WHERE k < 7) "
        "INSERT INTO appointments (clinic_id, patient_id, doctor_id, date, time, status) "
        "SELECT ?1, (SELECT id FROM patients WHERE name = 'Patient ' || (d.n - d.n % 2)), "
        "(SELECT id FROM doctors LIMIT 1), date('2021-01-01', d.n || ' days'), "
        "printf('%02d:00', 9 + s.k), CASE WHEN s.k = 7 THEN 'no_show' WHEN s.k = 6 THEN "
        "'cancelled' ELSE 'completed' END FROM d, s WHERE strftime('%w', '2021-01-01', d.n || "
        "' days') <> '0'",
        {clinic("A")});
    // Times are compared as text, which works because hours have two digits. The slots from 09:00
    // to 12:00 qualify, four a day, and these are completed visits. 06:00 UTC is 11:30 in India,
    // so the invoice keeps the visit's date.
    exec(
        "INSERT INTO invoices (clinic_id, patient_id, invoice_number, total_amount, status, "
        "finalized_at) SELECT a.clinic_id, a.patient_id, 'INV-' || a.rowid, 1000, 'pending', "
        "a.date || 'T06:00:00.000Z' FROM appointments AS a WHERE a.time < '13:00'",
        {});
    // Pays 400 where the invoice's rowid divides by three and the full 1000 elsewhere, at the
    // moment the invoice was finalized, and spreads the four methods by the remainder of four.
    exec(
        "INSERT INTO invoice_payments (invoice_id, amount, payment_method, paid_at) SELECT id, "
        "CASE WHEN rowid % 3 = 0 THEN 400 ELSE 1000 END, CASE rowid % 4 WHEN 0 THEN 'Cash' WHEN 1 "
        "THEN 'UPI' WHEN 2 THEN 'Card' ELSE 'Bank Transfer' END, finalized_at FROM invoices",
        {});
    // Has to follow the payments, whose sum it copies into the invoice. The same test on rowid
    // marks the invoices paid with 400 as partial, so status and amounts agree.
    exec(
        "UPDATE invoices SET paid_amount = (SELECT sum(amount) FROM invoice_payments WHERE "
        "invoice_id = invoices.id), status = CASE WHEN rowid % 3 = 0 THEN 'partial' ELSE 'paid' "
        "END",
        {});
  }

  // The file's rows after its header.
  std::vector<std::string> rows_of(const json& answer) {
    // Splits at line breaks, so it suits reports whose cells hold none. A last row without a line
    // break is still returned.
    std::stringstream in(file_of(answer));
    std::vector<std::string> rows;
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) rows.push_back(line);
    return rows;
  }
};

TEST_F(FiveYearReportTest, EveryKindCoversFiveYears) {
  for (const char* type : every_kind) {
    auto a = generate_report(*svc_, as("owner", report(type, "2021-01-01", "2025-12-31")));
    EXPECT_EQ(a.status, 200) << type << " " << a.body.dump();
  }
  // Taken before the two further reports below, which would raise it.
  EXPECT_EQ(count("generated_reports"), 12);

  // Monthly Revenue: sixty months whose sums add up to every payment.
  auto revenue =
      generate_report(*svc_, as("owner", report("monthly_revenue", "2021-01-01", "2025-12-31")));
  ASSERT_EQ(revenue.status, 200);
  const auto months = rows_of(revenue.body);
  ASSERT_EQ(months.size(), 60u);
  EXPECT_EQ(months.front().substr(0, 10), "\"2021-01\",");
  EXPECT_EQ(months.back().substr(0, 10), "\"2025-12\",");
  double received = 0;
  std::int64_t payments = 0;
  for (const auto& m : months) {
    // Month, amount and count hold no commas, so a plain split finds them. The cells are quoted,
    // and substr drops the first and last character before the number is read.
    std::stringstream cells(m);
    std::string month, amount, n;
    std::getline(cells, month, ',');
    std::getline(cells, amount, ',');
    std::getline(cells, n, ',');
    received += std::stod(amount.substr(1, amount.size() - 2));
    payments += std::stoll(n.substr(1, n.size() - 2));
  }
  EXPECT_EQ(payments, count("invoice_payments"));
  // The payments are whole sums of 400 and 1000, so adding them as doubles is exact and the cast
  // to an integer loses nothing.
  EXPECT_EQ(std::to_string(static_cast<std::int64_t>(received)),
            text("SELECT CAST(sum(amount) AS INTEGER) FROM invoice_payments", {}));

  // Chair Utilization: a row for each of the 1,826 days.
  auto chairs =
      generate_report(*svc_, as("owner", report("chair_utilization", "2021-01-01", "2025-12-31")));
  EXPECT_EQ(rows_of(chairs.body).size(), 1826u);
}

// A clock that counts how often a report asks it; from the `stop_at`-th time on it reads the
// budget as spent, or the client as gone.
struct counted_clock {
  // Grows with each call of the source, so after a run without a stop it holds the number of
  // checks the report made.
  std::int64_t asked = 0;
  std::int64_t stop_at = 0;  // 0: never
  bool client_goes = false;
  // Shared with the call's own gone field, so the clock can raise the flag while the report is
  // running.
  std::shared_ptr<std::atomic<bool>> gone = std::make_shared<std::atomic<bool>>(false);

  // The returned function captures this object's address, so the clock must stay in place for as
  // long as the report may ask it.
  report_clock::time_source source() {
    return [this] {
      ++asked;
      // Holds from that call onwards, not for one call alone: with stop_at 3, the first two calls
      // read as on time and the third and later ones as stopped.
      const bool stop = stop_at > 0 && asked >= stop_at;
      if (stop && client_goes) gone->store(true);
      // No deadline can lie beyond time_point::max(), so the budget reads as spent. Otherwise the
      // same instant is returned again and again and no time seems to pass; when the client goes,
      // the flag is then the sole reason to stop.
      return stop && !client_goes ? std::chrono::steady_clock::time_point::max()
                                  : std::chrono::steady_clock::time_point{};
    };
  }
};

// Every kind over five years, stopped at its first check, in its middle, just after its rows and
// in its final write, by the budget and by its client going: 503, and no file and no row.
TEST_F(FiveYearReportTest, EveryKindStopsInEveryPhaseAndLeavesNothing) {
  for (const char* type : every_kind) {
    // A run without a stop comes first, to count the checks. The stop points are taken from that
    // count: with 40 checks they are 1, 20, 39 and 40.
    counted_clock whole;
    auto c = as("owner", report(type, "2021-01-01", "2025-12-31"));
    c.gone = whole.gone;
    ASSERT_EQ(generate_report(*svc_, c, whole.source()).status, 200) << type;
    const std::int64_t checks = whole.asked;
    // With a single check, checks / 2 and checks - 1 would both be 0, which means no stop at all,
    // and the report would succeed.
    ASSERT_GE(checks, 3) << type;
    // The unstopped runs leave their reports behind, so the baseline is the count so far, 1 for
    // the first kind and 12 for the last. Each of those reports also has one file, which is why
    // files_kept is compared with the same number.
    const std::int64_t rows = count("generated_reports");
    for (const bool client_goes : {false, true})
      for (const std::int64_t at : {std::int64_t{1}, checks / 2, checks - 1, checks}) {
        // Sets the three leading fields; gone keeps its default initializer and so starts as a
        // fresh, lowered flag.
        counted_clock stopping{0, at, client_goes};
        // The call still holds the flag of the round before, which may already be raised, and
        // raising the new clock's flag would not reach it.
        c.gone = stopping.gone;
        auto a = generate_report(*svc_, c, stopping.source());
        const std::string what = std::string(type) + " at " + std::to_string(at) + " of " +
                                 std::to_string(checks) + (client_goes ? " gone" : " late");
        EXPECT_EQ(a.status, 503) << what << " " << a.body.dump();
        EXPECT_EQ(a.body["error"],
                  client_goes ? "The report was stopped: its client has gone."
                              : "The report took longer than the server allows. Choose a shorter "
                                "range and try again.")
            << what;
        EXPECT_EQ(count("generated_reports"), rows) << what;
        EXPECT_EQ(files_kept(), rows) << what;
        EXPECT_TRUE(nothing_staged()) << what;
      }
  }
}

// Reports count towards the clinic's stored files: one past its room is refused before it is
// kept, while one that fits is kept.
TEST_F(FiveYearReportTest, AReportPastTheClinicsStorageLimitIsNotKept) {
  service::options opts;
  opts.now = [this] { return now(); };
  opts.data_dir = files_.path();
  // A second service on the same database and folder as svc_, differing in this limit.
  opts.clinic_storage_bytes = 5000;
  service limited(db(), schema(), verifier_, mail_, whatsapp_, *otp_, "key", opts);
  // The report has 1,826 day rows, and even three bytes a row would come to 5478, past the limit
  // of 5000.
  auto big = generate_report(limited,
                             as("owner", report("chair_utilization", "2021-01-01", "2025-12-31")));
  EXPECT_EQ(big.status, 413) << big.body.dump();
  EXPECT_EQ(big.body["error"],
            "This clinic's stored files would pass its limit of 5000 bytes. Remove files it no "
            "longer needs, or ask the server's operator to raise the limit.");
  EXPECT_EQ(count("generated_reports"), 0);
  EXPECT_EQ(files_kept(), 0);
  EXPECT_TRUE(nothing_staged());
  // The same service takes a smaller report, so the refused one has not used up the clinic's room.
  auto small =
      generate_report(limited, as("owner", report("payment_methods", "2021-01-01", "2025-12-31")));
  EXPECT_EQ(small.status, 200) << small.body.dump();
  EXPECT_EQ(files_kept(), 1);
}

TEST_F(FiveYearReportTest, AReportPastItsReadBudgetStopsAndLeavesNothing) {
  service::options opts;
  opts.now = [this] { return now(); };
  opts.data_dir = files_.path();
  // A budget of zero is spent at once, so the report stops without a clock being passed in. This
  // covers the call with two arguments, where the tests above steer the time themselves.
  opts.read_budget = std::chrono::milliseconds(0);
  service hurried(db(), schema(), verifier_, mail_, whatsapp_, *otp_, "key", opts);
  auto a =
      generate_report(hurried, as("owner", report("no_show_analysis", "2021-01-01", "2025-12-31")));
  EXPECT_EQ(a.status, 503) << a.body.dump();
  EXPECT_EQ(a.body["error"],
            "The report took longer than the server allows. Choose a shorter range and try "
            "again.");
  EXPECT_EQ(count("generated_reports"), 0);
  EXPECT_TRUE(std::filesystem::is_empty(files_.path() / "storage" / ".tmp"));
}

}  // namespace
}  // namespace veltrano::functions
