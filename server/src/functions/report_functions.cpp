#include "functions/report_functions.h"

#include <sqlite3.h>

#include <fstream>
#include <variant>

#include "auth/crypto.h"
#include "functions/clinic_messages.h"
#include "functions/clinic_zone.h"
#include "functions/module_right.h"
#include "functions/phone_number.h"
#include "functions/report_builders.h"
#include "functions/report_figures.h"
#include "rules/row_fields.h"
#include "rules/scope.h"
#include "rules/stored_value.h"
#include "storage/file_tree.h"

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
  if (*from > *to) return fail(400, "The start date must not be after the end date.");
  return period{*from, *to};
}

std::int64_t today(const service& svc) {
  return local_day_of(svc.now() * 1000);
}

// Stops the statements of a report's read once its budget from the call's arrival is spent or
// its client has gone, and tells which.
class report_clock {
 public:
  report_clock(store::connection& conn, const call& c, std::chrono::milliseconds budget)
      : db_(conn.raw()), deadline_(c.arrived + budget), gone_(c.gone.get()) {
    sqlite3_progress_handler(db_, 10'000, &report_clock::check, this);
  }
  ~report_clock() { sqlite3_progress_handler(db_, 0, nullptr, nullptr); }
  report_clock(const report_clock&) = delete;
  report_clock& operator=(const report_clock&) = delete;

  // The refusal of a stopped report, or none when it was not stopped.
  std::optional<function_answer> refusal() const {
    if (gone_stop_) return fail(503, "The report was stopped: its client has gone.");
    if (budget_stop_)
      return fail(503,
                  "The report took longer than the server allows. Choose a shorter range and "
                  "try again.");
    return std::nullopt;
  }

 private:
  static int check(void* p) {
    auto& self = *static_cast<report_clock*>(p);
    if (self.gone_ && self.gone_->load(std::memory_order_relaxed)) self.gone_stop_ = true;
    if (std::chrono::steady_clock::now() >= self.deadline_) self.budget_stop_ = true;
    return self.gone_stop_ || self.budget_stop_ ? 1 : 0;
  }

  sqlite3* db_;
  std::chrono::steady_clock::time_point deadline_;
  const std::atomic<bool>* gone_;
  bool gone_stop_ = false;
  bool budget_stop_ = false;
};

struct caller {
  rules::scope scope;
  std::string root_clinic;
  std::string generated_by;
};

}  // namespace

function_answer generate_report(service& svc, const call& c) {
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
    caller out{*s, s->find(*clinic_id)->root_clinic, s->email};
    auto staff = conn.query(
        "SELECT \"name\" FROM \"staff\" WHERE \"user_id\" = ? AND \"clinic_id\" = ? AND "
        "coalesce(\"name\", '') <> ''",
        {*s->user_id, *clinic_id});
    if (!staff) return std::move(staff).err();
    if (!staff->data.empty()) out.generated_by = rules::text_or_empty(staff->data[0][0]);
    return out;
  });
  if (!who) return fail(who.err());

  // The id is random, so a file's public address cannot be guessed from another's.
  const std::string report_id = auth::random_uuid();
  const std::string path = *clinic_id + "/" + report_id + ".csv";
  const storage::file_tree files(svc.data_dir() / "storage");
  std::error_code ec;
  std::filesystem::create_directories(svc.data_dir() / "storage" / ".tmp", ec);
  const auto staged = svc.data_dir() / "storage" / ".tmp" / (report_id + ".csv");
  std::ofstream file(staged, std::ios::binary);
  if (!file) return fail(core::internal("cannot write " + staged.string()));
  csv_writer out(file);
  const report_request req{*clinic_id, who->root_clinic, range.from, range.to, today(svc)};
  std::optional<function_answer> stopped;
  auto built = svc.db().read([&](store::connection& conn) {
    report_clock clock(conn, c, svc.read_budget());
    auto st = write_report(conn, kind->type, req, out);
    stopped = clock.refusal();
    return st;
  });
  file.close();
  if (!built || !file) {
    files.discard(staged);
    if (stopped) return *stopped;
    return fail(built ? core::internal("report file write failed") : built.err());
  }
  const auto size = static_cast<std::int64_t>(std::filesystem::file_size(staged, ec));

  auto stored = svc.db().write([&](store::connection& conn) -> core::status {
    auto object = conn.execute(
        "INSERT INTO \"storage_objects\" (\"bucket\", \"path\", \"content_type\", "
        "\"size_bytes\", \"owner_clinic_id\", \"uploaded_by\", \"cache_control\") VALUES "
        "('reports', ?, 'text/csv', ?, ?, ?, 'no-cache')",
        {path, size, *clinic_id, *who->scope.user_id});
    if (!object) return std::move(object).err();
    auto row = conn.execute(
        "INSERT INTO \"generated_reports\" (\"id\", \"clinic_id\", \"report_type\", "
        "\"report_name\", \"category\", \"period_from\", \"period_to\", \"generated_by\", "
        "\"storage_path\") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {report_id, *clinic_id, std::string(kind->type), std::string(kind->name),
         std::string(kind->category), day_text(range.from), day_text(range.to), who->generated_by,
         path});
    if (!row) return std::move(row).err();
    // Last, so that a refused row leaves no file behind.
    return files.place(staged, "reports", path);
  });
  if (!stored) {
    files.discard(staged);
    return fail(stored.err());
  }
  return ok_answer({{"id", report_id}, {"storage_path", path}});
}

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
  if (auto st = deliver_message(svc, *clinic_id, "custom_range_report", decided->phone,
                                decided->variables, decided->from);
      !st)
    return fail(502, st.err().message);
  return ok_answer({{"sent", true}});
}

}  // namespace veltrano::functions
