/*
 * Answers two requests: one builds a CSV report and stores it, the other sends a clinic's headline
 * figures as a message. Both settle the clinic and period first, then check the caller's right to
 * the clinic's reports inside a database read. A stored report moves from a staged file to the
 * reports bucket and only then into its two database rows, with one clock covering the build and
 * the write. A failure along the way has to clear the file it leaves behind, in whichever of the
 * two places it then lies.
 */
#include "functions/report_functions.h"

#include <algorithm>
#include <fstream>
#include <variant>

#include "auth/crypto.h"
#include "core/log.h"
#include "functions/clinic_messages.h"
#include "functions/clinic_zone.h"
#include "functions/module_right.h"
#include "functions/phone_number.h"
#include "functions/report_builders.h"
#include "functions/report_clock.h"
#include "functions/report_figures.h"
#include "rules/row_fields.h"
#include "rules/scope.h"
#include "rules/stored_value.h"
#include "storage/buckets.h"
#include "storage/clinic_room.h"
#include "storage/file_tree.h"
#include "store/statement_watch.h"

namespace veltrano::functions {
namespace {

struct period {
  std::int64_t from = 0;
  std::int64_t to = 0;
};

// `from` and `to` as local days, from <= to; else the refusal. Any length: what a report may
// cost is its read budget, and its clinic's share of the threads it runs on.
std::variant<period, function_answer> read_period(const nlohmann::json& body) {
  auto from = parse_day_text(rules::field_text(body, "from").value_or(""));
  auto to = parse_day_text(rules::field_text(body, "to").value_or(""));
  if (!from || !to) return fail(400, "from and to must be dates (YYYY-MM-DD).");
  // Equal days pass and give a one-day report.
  if (*from > *to) return fail(400, "The start date must not be after the end date.");
  return period{*from, *to};
}

std::int64_t today(const service& svc) {
  return local_day_of(svc.now() * 1000);
}

// What the first read learns about the caller, kept by value so that the build and the final write
// can use it after that read has ended.
struct caller {
  rules::scope scope;
  std::string root_clinic;
  std::string generated_by;
  std::int64_t room = 0;  // what the clinic may still store
};

// The largest report file the server keeps: the reports bucket's limit, and no more than the
// clinic has room for.
std::int64_t reports_bucket_limit() {
  // The lookup's result is used unchecked, so a bucket named reports must stay defined.
  return static_cast<std::int64_t>(storage::find_bucket("reports")->size_limit);
}

// The refusal of a report that grew past what it may take.
core::error too_large(std::int64_t room, std::int64_t clinic_limit) {
  // The smaller bound is the one that was hit, so it picks the message. With 3 MB of room under a
  // 10 MB bucket limit the clinic is told it is full; with equal bounds the bucket's message is
  // given.
  if (room < reports_bucket_limit()) return storage::clinic_full(clinic_limit);
  return core::payload_too_large("The report is larger than the server keeps (" +
                                 std::to_string(reports_bucket_limit() >> 20) +
                                 " MB). Choose a shorter range and try again.");
}

}  // namespace

// Uses the steady clock, so setting the machine's wall time neither shortens nor stretches the
// budget. The overload below takes the time source from its caller.
function_answer generate_report(service& svc, const call& c) {
  return generate_report(svc, c, [] { return std::chrono::steady_clock::now(); });
}

// Works in three database steps: a read for rights and room, a read that streams the rows to disk,
// and a write that records the file. The request's fields are checked before the first of them,
// and nothing is put on disk until the first has succeeded.
function_answer generate_report(service& svc, const call& c, report_clock::time_source now) {
  if (!c.who) return fail(401, "Missing authorization header.");
  auto kind = find_report_kind(rules::field_text(c.body, "report_type").value_or(""));
  if (!kind) return fail(400, "Unknown report type.");
  auto clinic_id = rules::field_id(c.body, "clinic_id");
  if (!clinic_id || clinic_id->empty()) return fail(400, "clinic_id is required.");
  auto p = read_period(c.body);
  if (auto* refused = std::get_if<function_answer>(&p)) return *refused;
  const period range = std::get<period>(p);

  auto who = svc.db().read([&](store::connection& conn) -> core::result<caller> {
    auto s = rules::resolve_scope(conn, svc.schema(), c.who);
    if (!s) return std::move(s).err();
    if (auto st = require_module_right(conn, *s, *clinic_id, "reports", right::read,
                                       "this clinic's reports");
        !st)
      return std::move(st).err();
    // The membership is dereferenced unchecked, so this has to stay behind the right check above.
    caller out{*s, s->find(*clinic_id)->root_clinic, s->email};
    auto staff = conn.query(
        "SELECT \"name\" FROM \"staff\" WHERE \"user_id\" = ? AND \"clinic_id\" = ? AND "
        "coalesce(\"name\", '') <> ''",
        {*s->user_id, *clinic_id});
    if (!staff) return std::move(staff).err();
    // A caller with no named staff row at this clinic still gets the report; generated_by is then
    // empty.
    if (!staff->data.empty()) out.generated_by = rules::text_or_empty(staff->data[0][0]);
    auto room = storage::clinic_room(conn, *clinic_id, svc.clinic_storage_bytes());
    if (!room) return std::move(room).err();
    out.room = *room;
    return out;
  });
  if (!who) return fail(who.err());

  // The id is random, so a file's public address cannot be guessed from another's.
  const std::string report_id = auth::random_uuid();
  // The clinic id leads the path, and the same text goes into both rows and the answer, so all of
  // them name one file.
  const std::string path = *clinic_id + "/" + report_id + ".csv";
  const storage::file_tree& files = svc.stored_files();
  const std::string staged = storage::file_tree::staging_name();
  std::ofstream file(files.staged_path(staged), std::ios::binary);
  if (!file) return fail(core::internal("cannot write a report file: " + files.open_error()));
  // The deadline counts from the call's arrival, so time already spent waiting and on the first
  // read is taken from the budget.
  report_clock clock(c.arrived + svc.read_budget(), c.gone.get(), std::move(now));
  const std::int64_t largest = std::min(who->room, reports_bucket_limit());
  // The guard sees the bytes written before the coming row, so a report may pass the limit by one
  // row before it is stopped. It captures locals by reference and must not outlive this function.
  csv_writer out(file, [&](std::int64_t bytes) -> core::status {
    if (clock.stopped()) return report_clock::stop_error();
    if (bytes > largest) return too_large(who->room, svc.clinic_storage_bytes());
    return core::ok_v;
  });
  const report_request req{*clinic_id, who->root_clinic, range.from, range.to, today(svc)};
  auto built = svc.db().read([&](store::connection& conn) {
    // Lives as long as the build, so a long statement can be stopped even while it yields no row
    // for the guard to run on.
    const store::statement_watch watch(conn, clock);
    return write_report(conn, kind->type, req, out);
  });
  // Closing flushes what the stream still buffers, so a failed last write shows in the file's
  // state below and the size is then read from the full file.
  file.close();
  // The last row may have passed the limit, or the clock run out after it.
  if (built && out.bytes() > largest) built = too_large(who->room, svc.clinic_storage_bytes());
  if (!built || !file || clock.stopped()) {
    files.discard(staged);
    // Asked first, so a stopped report gets the clock's wording even when the build also returned
    // an error of its own.
    if (auto stopped = clock.refusal()) return *stopped;
    return fail(built ? core::internal("report file write failed") : built.err());
  }
  std::error_code ec;
  const auto size =
      static_cast<std::int64_t>(std::filesystem::file_size(files.staged_path(staged), ec));
  if (ec) {
    files.discard(staged);
    return fail(core::internal("cannot read a report file's size: " + ec.message()));
  }
  // On disk, synced, under a version of its own before its rows commit.
  auto version = files.place(staged, "reports", path);
  if (!version) {
    files.discard(staged);
    return fail(version.err());
  }

  auto stored = svc.db().write([&](store::connection& conn) -> core::status {
    // A write that waited past the budget, or for a client that has gone, keeps nothing.
    if (clock.stopped()) return report_clock::stop_error();
    // The room read at the start may have been used up by other uploads during the build, so it is
    // checked again with the real size, in the same write that adds the object row.
    if (auto st = storage::check_clinic_room(conn, *clinic_id, size, svc.clinic_storage_bytes());
        !st)
      return st;
    auto object = conn.execute(
        "INSERT INTO \"storage_objects\" (\"bucket\", \"path\", \"content_type\", "
        "\"size_bytes\", \"owner_clinic_id\", \"uploaded_by\", \"cache_control\", "
        "\"file_version\") VALUES ('reports', ?, 'text/csv', ?, ?, ?, 'no-cache', ?)",
        {path, size, *clinic_id, *who->scope.user_id, *version});
    if (!object) return std::move(object).err();
    auto row = conn.execute(
        "INSERT INTO \"generated_reports\" (\"id\", \"clinic_id\", \"report_type\", "
        "\"report_name\", \"category\", \"period_from\", \"period_to\", \"generated_by\", "
        "\"storage_path\") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {report_id, *clinic_id, std::string(kind->type), std::string(kind->name),
         std::string(kind->category), day_text(range.from), day_text(range.to), who->generated_by,
         path});
    if (!row) return std::move(row).err();
    return core::ok_v;
  });
  if (!stored) {
    // No row names the file: it goes (the start-up sweep takes it if this fails).
    if (auto st = files.remove("reports", path, *version); !st)
      core::log_error("a refused report's file stays on disk until the next start: " +
                      st.err().message);
    // Covers a write given up because the clock had stopped; other failures keep their own error.
    if (auto stopped = clock.refusal()) return *stopped;
    return fail(stored.err());
  }
  return ok_answer({{"id", report_id}, {"storage_path", path}});
}

// Stores no report: it reads the figures and passes them to the message sender. Everything that
// can refuse the request is settled inside the read, and the sending starts only once that read
// has returned.
function_answer send_custom_report(service& svc, const call& c) {
  if (!c.who) return fail(401, "Missing authorization header.");
  auto clinic_id = rules::field_id(c.body, "clinic_id");
  if (!clinic_id || clinic_id->empty()) return fail(400, "clinic_id is required.");
  const std::string mode = rules::field_text(c.body, "mode").value_or("");
  period range;
  if (mode == "month_to_date") {
    int y = 0;
    unsigned m = 0, d = 0;
    const std::int64_t now_day = today(svc);
    civil_from_days(now_day, y, m, d);
    // On the 15th this gives the 1st to the 15th, today included.
    range = {days_from_civil(y, m, 1), now_day};
  } else if (mode == "custom") {
    auto p = read_period(c.body);
    if (auto* refused = std::get_if<function_answer>(&p)) return *refused;
    range = std::get<period>(p);
  } else {
    return fail(400, "mode must be month_to_date or custom.");
  }

  struct plan {
    std::string phone;
    std::optional<std::string> from;
    nlohmann::json variables;
  };
  auto decided = svc.db().read([&](store::connection& conn) -> core::result<plan> {
    auto s = rules::resolve_scope(conn, svc.schema(), c.who);
    if (!s) return std::move(s).err();
    if (auto st = require_module_right(conn, *s, *clinic_id, "reports", right::read,
                                       "this clinic's reports");
        !st)
      return std::move(st).err();
    // Set once the right check has passed; its root clinic is used unchecked for the figures
    // below.
    const rules::membership* m = s->find(*clinic_id);
    auto off = event_switched_off(conn, *clinic_id, "custom_range_report");
    if (!off) return std::move(off).err();
    if (*off)
      return core::error{409, "409",
                         "Selected-dates reports are switched off in notification settings."};
    auto settings = conn.query(
        "SELECT coalesce(s.\"phone\", ''), coalesce(nullif(s.\"clinic_name\", ''), c.\"name\") "
        "FROM \"clinics\" AS c LEFT JOIN \"clinic_settings\" AS s ON s.\"clinic_id\" = c.\"id\" "
        "WHERE c.\"id\" = ?",
        {*clinic_id});
    if (!settings) return std::move(settings).err();
    // A missing clinic row is treated like a missing phone number. Getting past the next check
    // therefore proves there is a row, which the clinic name further down relies on.
    auto phone = settings->data.empty()
                     ? std::nullopt
                     : whatsapp_number(rules::text_or_empty(settings->data[0][0]));
    if (!phone) return core::bad_request("Add the clinic's phone number in Clinic Info first.");
    auto figures = period_figures(conn, *clinic_id, m->root_clinic, range.from, range.to);
    if (!figures) return std::move(figures).err();
    auto own = own_sending_number(conn, *clinic_id);
    if (!own) return std::move(own).err();
    nlohmann::json vars = figures_variables(*figures);
    vars["clinic_name"] = rules::text_or_empty(settings->data[0][1]);
    vars["from_date"] = day_text(range.from);
    vars["to_date"] = day_text(range.to);
    return plan{*phone, *own, vars};
  });
  if (!decided) return fail(decided.err());
  // A failure to deliver is answered as 502 with the sender's own message, which sets it apart
  // from the refusals above.
  if (auto st = deliver_message(svc, *clinic_id, "custom_range_report", decided->phone,
                                decided->variables, decided->from);
      !st)
    return fail(502, st.err().message);
  return ok_answer({{"sent", true}});
}

}  // namespace veltrano::functions
