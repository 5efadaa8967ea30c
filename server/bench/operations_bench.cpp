// Times the report kinds over a year of one clinic's data (100,000 appointments, 50,000
// invoices with a payment each) and the day-before reminder sweep over 1,000 clinics with
// 20,000 appointments, in-process on a fresh migrated database with a recording sender.
// usage: veltrano-bench-operations [data folder]
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "auth/crypto.h"
#include "auth/token_verifier.h"
#include "functions/clinic_zone.h"
#include "functions/otp_stand_in.h"
#include "functions/report_functions.h"
#include "functions/service.h"
#include "migrated_database.h"
#include "outbound/mailer.h"
#include "schedule/scheduled_sends.h"
#include "store/instant_text.h"

using namespace veltrano;

namespace {

// Accepts each mail and drops it, so the service can be built and run without a mail server.
struct no_mail : outbound::mailer {
  core::status send(const outbound::mail_message&) override { return core::ok_v; }
};

// Counts messages instead of sending them and answers each with the same successful receipt. The
// lock keeps the count right if sends come from several threads.
struct counting_whatsapp : outbound::whatsapp_sender {
  core::result<outbound::whatsapp_receipt> send(const outbound::whatsapp_message&) override {
    std::lock_guard lock(mutex);
    ++sent;
    return outbound::whatsapp_receipt{"m", 0.1};
  }
  std::mutex mutex;
  long sent = 0;
};

// The steady clock cannot be set back, so a change of system time does not distort a measurement.
double seconds_since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// Leaves through std::exit, which skips the clean-up at the end of main; a failed run's folder
// stays until the next run on it clears it.
void must(const core::status& s, const char* what) {
  if (!s) {
    std::fprintf(stderr, "%s: %s\n", what, s.err().message.c_str());
    std::exit(1);
  }
}

}  // namespace

// Seeds one clinic's year, times the reports, and only then adds the 1,000 sweep clinics, so the
// reports run on the year's data alone. Seeding is timed apart from the work being measured. Setup
// and seeding errors end the run.
int main(int argc, char** argv) {
  const std::filesystem::path dir =
      argc > 1 ? argv[1] : std::filesystem::temp_directory_path() / "veltrano-bench-ops";
  // The seeds need a new database: the user's email is fixed, and later statements pick patients
  // and doctors by row number counted from 1. Whatever the folder held before is deleted.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  must(functions::use_clinic_zone("Asia/Kolkata"), "zone");
  auto m = testkit::open_migrated(dir / "bench.db");
  // Turns the result into a plain status for must, which has to come before m is dereferenced
  // below.
  must(m.ok() ? core::status(core::ok_v) : core::status(m.err()), "open");
  auto& db = *m->db;

  const std::string user = auth::random_uuid();
  const std::string clinic = auth::random_uuid();
  auto seed = std::chrono::steady_clock::now();
  must(db.write([&](store::connection& c) -> core::status {
    // Drops the rows of a result and keeps only success or error, so each seeding step can return
    // at its first failure.
    auto run = [&](const std::string& sql, const std::vector<store::value>& p) -> core::status {
      auto r = c.execute(sql, p);
      return r ? core::status(core::ok_v) : core::status(r.err());
    };
    if (auto s =
            run("INSERT INTO users (id, email, password_hash) VALUES (?, 'o@b.test', 'x')", {user});
        !s)
      return s;
    if (auto s = run("INSERT INTO clinics (id, name) VALUES (?, 'Bench')", {clinic}); !s) return s;
    if (auto s = run("INSERT INTO clinic_members (clinic_id, user_id, role) VALUES (?, ?, 'admin')",
                     {clinic, user});
        !s)
      return s;
    if (auto s = run(
            "INSERT INTO clinic_settings (clinic_id, phone, chairs) VALUES (?, '9800000001', 3)",
            {clinic});
        !s)
      return s;
    // Five doctors, matching the 1 + i % 5 that spreads the appointments over them.
    for (int d = 0; d < 5; ++d)
      if (auto s = run("INSERT INTO doctors (clinic_id, name) VALUES (?, ?)",
                       {clinic, "Dr " + std::to_string(d)});
          !s)
        return s;
    // 10,000 patients, 100,000 appointments over 2025, 50,000 invoices each with a payment.
    if (auto s = run(
            "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 9999) "
            "INSERT INTO patients (clinic_id, name, phone, created_at) SELECT ?, 'Patient ' || i, "
            "printf('98%08d', i), strftime('%Y-%m-%dT%H:%M:%fZ', '2025-01-01', '+' || (i % 365) || "
            "' days') FROM n",
            {clinic});
        !s)
      return s;
    // Each patient gets ten appointments. For i = 13 that is patient row 14, doctor row 4,
    // 2025-01-14 at 12:30, completed. Out of every ten, one is cancelled, one is a no-show and
    // eight are completed; the last offset, 364 days, is 31 December.
    if (auto s = run(
            "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 99999) "
            "INSERT INTO appointments (clinic_id, patient_id, doctor_id, date, time, status) "
            "SELECT ?, (SELECT id FROM patients WHERE rowid = 1 + i % 10000), (SELECT id FROM "
            "doctors "
            "WHERE rowid = 1 + i % 5), date('2025-01-01', '+' || (i % 365) || ' days'), "
            "printf('%02d:%02d', 9 + i % 10, (i % 2) * 30), "
            "CASE i % 10 WHEN 0 THEN 'cancelled' WHEN 1 THEN 'no_show' ELSE 'completed' END FROM n",
            {clinic});
        !s)
      return s;
    // Every third invoice, starting with i = 0, has 400 of its 1000 paid and is partial; the
    // others are paid in full. That leaves 16,667 invoices with 600 outstanding for the reports to
    // find.
    if (auto s = run(
            "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 49999) "
            "INSERT INTO invoices (clinic_id, patient_id, invoice_number, total_amount, "
            "paid_amount, status, finalized_at) "
            "SELECT ?, (SELECT id FROM patients WHERE rowid = 1 + i % 10000), 'INV-' || i, 1000, "
            "CASE WHEN i % 3 = 0 THEN 400 ELSE 1000 END, CASE WHEN i % 3 = 0 THEN 'partial' ELSE "
            "'paid' END, "
            "strftime('%Y-%m-%dT%H:%M:%fZ', '2025-01-01', '+' || (i % 365) || ' days') FROM n",
            {clinic});
        !s)
      return s;
    // Amount and date are copied from the invoice, so the payments add up to its paid_amount and
    // fall on the day it was finalized.
    if (auto s = run(
            "INSERT INTO invoice_payments (invoice_id, amount, payment_method, paid_at) SELECT id, "
            "paid_amount, CASE rowid % 3 WHEN 0 THEN 'Cash' WHEN 1 THEN 'UPI' ELSE 'Card' END, "
            "finalized_at FROM invoices",
            {});
        !s)
      return s;
    // One item of quantity 1 at 1000 equals the invoice's total_amount, which keeps item and
    // invoice sums in agreement.
    return run(
        "INSERT INTO invoice_items (invoice_id, description, qty, unit_price) SELECT id, "
        "CASE rowid % 4 WHEN 0 THEN 'Scaling' WHEN 1 THEN 'Filling' WHEN 2 THEN 'Root Canal' ELSE "
        "'Crown' END, 1, 1000 FROM invoices",
        {});
  }),
       "seed year");
  std::printf("seeded a year for one clinic in %.1f s\n", seconds_since(seed));

  no_mail mail;
  counting_whatsapp whatsapp;
  auth::token_verifier verifier("bench-secret-bench-secret-bench-secret");
  functions::otp_stand_in otp(whatsapp, "key", {});
  functions::service::options opts;
  opts.data_dir = dir;
  functions::service svc(db, m->schema, verifier, mail, whatsapp, otp, "key", opts);
  // Carries the id and email of the user seeded above, who is an admin member of the clinic the
  // reports ask for.
  const auth::claims owner{user, "o@b.test", 0};
  for (const char* type :
       {"monthly_revenue", "outstanding_invoices", "payment_methods", "expense_summary",
        "chair_utilization", "patient_flow", "staff_performance", "no_show_analysis",
        "treatment_completion", "procedure_breakdown", "lab_orders", "prescription_summary"}) {
    auto t = std::chrono::steady_clock::now();
    auto a = functions::generate_report(svc, {owner,
                                              {{"report_type", type},
                                               {"from", "2025-01-01"},
                                               {"to", "2025-12-31"},
                                               {"clinic_id", clinic}},
                                              "1"});
    // The status is printed and not checked, so a report that fails still gets a time; compare
    // times only between runs with the same status.
    std::printf("report %-22s %6.3f s  (status %d)\n", type, seconds_since(t), a.status);
  }

  // 1,000 clinics with 20 appointments each on 2 June 2025, swept at 10:00 on 1 June.
  seed = std::chrono::steady_clock::now();
  must(db.write([&](store::connection& c) -> core::status {
    auto r = c.execute(
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 999) "
        "INSERT INTO clinics (id, name) SELECT lower(hex(randomblob(16))), 'Clinic ' || i FROM n");
    if (!r) return r.err();
    // The name pattern leaves out the "Bench" clinic, which already has its settings row.
    r = c.execute(
        "INSERT INTO clinic_settings (clinic_id, phone) SELECT id, '9811111111' FROM clinics WHERE "
        "name LIKE 'Clinic %'");
    if (!r) return r.err();
    // Joins every new clinic with the numbers 0 to 19, giving 20,000 patients. Multiplying the row
    // number by 20 keeps the phones distinct: clinic row 2 with i = 3 gives 43, so 9700000043.
    r = c.execute(
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 19) "
        "INSERT INTO patients (clinic_id, name, phone) SELECT c.id, 'P', printf('97%08d', c.rowid "
        "* 20 + n.i) "
        "FROM clinics AS c, n WHERE c.name LIKE 'Clinic %'");
    if (!r) return r.err();
    // The name 'P' picks only the patients just added. Their appointments are pending, a status
    // none of the year's appointments has, and fall between 09:00 and 18:00.
    r = c.execute(
        "INSERT INTO appointments (clinic_id, patient_id, date, time, status, created_at) SELECT "
        "p.clinic_id, p.id, "
        "'2025-06-02', printf('%02d:00', 9 + p.rowid % 10), 'pending', '2025-05-01T00:00:00.000Z' "
        "FROM patients AS p "
        "WHERE p.name = 'P'");
    if (!r) return r.err();
    return core::ok_v;
  }),
       "seed sweep");
  std::printf("seeded 1,000 clinics and 20,000 appointments in %.1f s\n", seconds_since(seed));
  // The second argument is minutes after midnight, so 600 means 10:00 on the day before the
  // appointments.
  const std::int64_t at =
      functions::local_instant_ms(*functions::parse_day_text("2025-06-01"), 10 * 60);
  // Taken so that messages counted before the sweep do not enter its figure.
  const long before = whatsapp.sent;
  auto t = std::chrono::steady_clock::now();
  auto swept = schedule::run_due_sends(svc, schedule::send_times{}, at);
  if (!swept) {
    std::fprintf(stderr, "sweep: %s\n", swept.err().message.c_str());
    return 1;
  }
  std::printf("day-before sweep: %ld reminders sent in %.3f s\n", whatsapp.sent - before,
              seconds_since(t));
  t = std::chrono::steady_clock::now();
  // Runs one minute later on the same data, which times a sweep whose reminders have already gone
  // out. A failed sweep prints -1 here, whereas a failure of the first one ends the program.
  auto again = schedule::run_due_sends(svc, schedule::send_times{}, at + 60'000);
  std::printf("the next sweep finds nothing due: %d sent in %.3f s\n", again ? again->sent : -1,
              seconds_since(t));
  std::filesystem::remove_all(dir);
  return 0;
}
