/*
 * Finds the reminders, doctors' summaries and clinic reports that have come due and sends them
 * over WhatsApp. Each sweep plans in a single read, sorting occurrences into due and stale, then
 * marks the stale ones and works through the due ones in batches: claim, deliver, settle. The
 * scheduled_send_claims table carries the state from one sweep to the next: a pending row may be
 * taken again, while sent, failed and stale are final. A timer thread repeats the sweep until its
 * owner destroys it.
 */
#include "schedule/scheduled_sends.h"

#include <map>
#include <set>
#include <vector>

#include "booking/opening_hours.h"
#include "core/log.h"
#include "core/thread_name.h"
#include "functions/clinic_messages.h"
#include "functions/clinic_zone.h"
#include "functions/phone_number.h"
#include "functions/report_figures.h"
#include "limits/rate_limiter.h"
#include "rules/stored_value.h"
#include "store/instant_text.h"

namespace veltrano::schedule {
namespace {

using functions::day_text;
using functions::local_instant_ms;
using rules::text_or_empty;

constexpr std::int64_t minute_ms = 60'000;
constexpr std::int64_t day_ms = 1440 * minute_ms;

// One message the sweep means to send, with the key that makes it happen once.
struct occurrence {
  // event_key, key, clinic_id and recipient together identify a claim row; variables and from only
  // shape the message.
  std::string event_key;
  std::string clinic_id;
  std::string recipient;
  std::string key;  // the appointment id or the local day
  nlohmann::json variables;
  // Set only for a clinic that sends from its own number.
  std::optional<std::string> from;
};

// Claims the occurrence with `outcome` unless a sweep settled it before; a pending claim (one
// whose send a crash or a failed delivery cut short) is taken again. Answers whether this call
// claimed it.
core::result<bool> claim(store::connection& c, const occurrence& o, const char* outcome) {
  // The changed row count is the answer. A new row or a rewritten pending one counts 1; a row
  // already sent, failed or stale fails the WHERE of the upsert and counts 0.
  auto r = c.execute(
      "INSERT INTO \"scheduled_send_claims\" (\"event_key\", \"clinic_id\", \"recipient\", "
      "\"occurrence\", \"outcome\") VALUES (?, ?, ?, ?, ?) ON CONFLICT (\"event_key\", "
      "\"occurrence\", \"clinic_id\", \"recipient\") DO UPDATE SET \"outcome\" = "
      "excluded.\"outcome\" WHERE \"scheduled_send_claims\".\"outcome\" = 'pending'",
      {o.event_key, o.clinic_id, o.recipient, o.key, std::string(outcome)});
  if (!r) return std::move(r).err();
  return *r == 1;
}

// Whether the occurrence was claimed and its send never settled.
core::result<bool> is_pending(store::connection& c, const occurrence& o) {
  // claim() cannot tell a fresh row from a retaken one, so claim_batch asks here first to avoid
  // counting a retry against the limits twice.
  auto r = c.query(
      "SELECT 1 FROM \"scheduled_send_claims\" WHERE \"event_key\" = ? AND \"occurrence\" = ? "
      "AND \"clinic_id\" = ? AND \"recipient\" = ? AND \"outcome\" = 'pending'",
      {o.event_key, o.key, o.clinic_id, o.recipient});
  if (!r) return std::move(r).err();
  return !r->data.empty();
}

// Settles a pending claim once its delivery has an answer.
core::status settle(functions::service& svc, const occurrence& o, const char* outcome) {
  // Runs in a write of its own, after the delivery. The match on 'pending' keeps an outcome that
  // is already final from being overwritten.
  return svc.db().write([&](store::connection& c) -> core::status {
    auto r = c.execute(
        "UPDATE \"scheduled_send_claims\" SET \"outcome\" = ? WHERE \"event_key\" = ? AND "
        "\"occurrence\" = ? AND \"clinic_id\" = ? AND \"recipient\" = ? AND \"outcome\" = "
        "'pending'",
        {std::string(outcome), o.event_key, o.key, o.clinic_id, o.recipient});
    if (!r) return std::move(r).err();
    return core::ok_v;
  });
}

// In one transaction: drops occurrences settled before, switched off or over the sending
// limits, and claims the rest as pending; answers those to send now.
// `full` keeps the limit keys found full during this sweep, so they are not asked again.
core::result<std::vector<occurrence>> claim_batch(functions::service& svc,
                                                  std::vector<occurrence> batch,
                                                  std::int64_t now_ms,
                                                  std::set<std::string>& full) {
  const auto& lim = svc.limits();
  return svc.db().write([&](store::connection& c) -> core::result<std::vector<occurrence>> {
    std::vector<occurrence> out;
    for (auto& o : batch) {
      // A switched-off event leaves no claim behind, so switching it on again lets a later sweep
      // send whatever is still due. The switch also holds back retries of pending claims.
      auto off = functions::event_switched_off(c, o.clinic_id, o.event_key);
      if (!off) return std::move(off).err();
      if (*off) continue;
      auto retaken = is_pending(c, o);
      if (!retaken) return std::move(retaken).err();
      if (*retaken) {
        // Counted against the limits when it was first claimed.
        out.push_back(std::move(o));
        continue;
      }
      // Two limits apply, one for everything the clinic sends and one for this event to this
      // recipient; a message needs room in both.
      const std::string clinic_key = "wa:clinic:" + o.clinic_id;
      const std::string to_key = "wa:to:" + o.clinic_id + ":" + o.event_key + ":" + o.recipient;
      if (full.count(clinic_key) || full.count(to_key)) continue;
      auto room =
          limits::rate_limiter::has_room(c,
                                         {{clinic_key, {lim.whatsapp_per_clinic_hour, 3600}},
                                          {to_key, {lim.whatsapp_per_recipient_event_hour, 3600}}},
                                         now_ms);
      if (!room) return std::move(room).err();
      if (!*room) {
        // Tried again at a later sweep, while still of use.
        full.insert(to_key);
        continue;
      }
      auto claimed = claim(c, o, "pending");
      if (!claimed) return std::move(claimed).err();
      // Nothing is recorded against the limits for an occurrence that turned out to be settled.
      if (!*claimed) continue;
      // Recorded in the same transaction as the claim, so the two stand or fall together, and the
      // next occurrence in the batch is measured against the updated count.
      if (auto st = limits::rate_limiter::record(
              c,
              {{"wa:clinic:" + o.clinic_id, {lim.whatsapp_per_clinic_hour, 3600}},
               {"wa:to:" + o.clinic_id + ":" + o.event_key + ":" + o.recipient,
                {lim.whatsapp_per_recipient_event_hour, 3600}}},
              now_ms);
          !st)
        return std::move(st).err();
      out.push_back(std::move(o));
    }
    return out;
  });
}

// Claims missed occurrences as stale, so they are never sent; the log gets one line per event.
core::result<int> skip_stale(functions::service& svc, const std::vector<occurrence>& batch) {
  std::map<std::string, int> by_event;
  auto claimed_all = svc.db().write([&](store::connection& c) -> core::status {
    for (const auto& o : batch) {
      auto claimed = claim(c, o, "stale");
      if (!claimed) return std::move(claimed).err();
      // Occurrences settled since planning are left out of the count, while a pending claim that
      // ran out of time becomes stale and is counted.
      if (*claimed) by_event[o.event_key] += 1;
    }
    return core::ok_v;
  });
  if (!claimed_all) return std::move(claimed_all).err();
  int n = 0;
  for (const auto& [event, count] : by_event) {
    n += count;
    core::log_info("scheduled sends skipped as stale: " + std::to_string(count) + " " + event);
  }
  return n;
}

// Sends the due occurrences in batches, each claimed pending before its first send and settled
// after it. A delivery that fails without the provider's answer stays pending for the next
// sweep and the rest go on; one the provider refused (502) is logged as failed and settled.
core::status send_all(functions::service& svc, std::vector<occurrence> due, std::int64_t now_ms,
                      sweep_result& result) {
  // Limits how much one claiming transaction covers: 450 due occurrences are claimed as 200, 200
  // and 50. Each claim is committed before its batch is delivered, so no claiming transaction
  // stays open while messages go out.
  constexpr std::size_t batch_size = 200;
  std::set<std::string> full;
  for (std::size_t at = 0; at < due.size(); at += batch_size) {
    std::vector<occurrence> batch(
        due.begin() + static_cast<std::ptrdiff_t>(at),
        due.begin() + static_cast<std::ptrdiff_t>(std::min(due.size(), at + batch_size)));
    auto claimed = claim_batch(svc, std::move(batch), now_ms, full);
    if (!claimed) return std::move(claimed).err();
    for (const auto& o : *claimed) {
      auto st = functions::deliver_message(svc, o.clinic_id, o.event_key, o.recipient, o.variables,
                                           o.from);
      if (!st) {
        ++result.failed;
        core::log_error("scheduled send of " + o.event_key + " failed: " + st.err().message);
        // Only a 502 goes on to be settled as failed; with any other error the claim stays pending
        // and the loop moves to the next message.
        if (st.err().http_status != 502) continue;
      }
      if (auto settled = settle(svc, o, st ? "sent" : "failed"); !settled) return settled;
      if (st) ++result.sent;
    }
  }
  return core::ok_v;
}

// The clinic's name and phone and its own sending number, by clinic id.
struct clinic_info {
  std::string name;
  std::string phone;
  std::optional<std::string> from;
  // The parent clinic's id, or the clinic's own id when it has no parent; the report figures need
  // it.
  std::string root;
};

// The LEFT JOIN keeps clinics without a settings row, with empty phone and mode. The name in the
// settings wins over the one in clinics unless it is empty.
core::result<std::map<std::string, clinic_info>> clinics(store::connection& c) {
  auto r = c.query(
      "SELECT c.\"id\", coalesce(nullif(s.\"clinic_name\", ''), c.\"name\"), coalesce(s.\"phone\", "
      "''), coalesce(s.\"whatsapp_mode\", ''), coalesce(s.\"whatsapp_own_number\", ''), "
      "coalesce(c.\"parent_clinic_id\", c.\"id\") FROM \"clinics\" AS c LEFT JOIN "
      "\"clinic_settings\" AS s ON s.\"clinic_id\" = c.\"id\"");
  if (!r) return std::move(r).err();
  std::map<std::string, clinic_info> out;
  for (const auto& row : r->data) {
    clinic_info info{text_or_empty(row[1]), text_or_empty(row[2]), std::nullopt,
                     text_or_empty(row[5])};
    // Any other mode leaves `from` unset, as does an own number that whatsapp_number cannot use.
    if (text_or_empty(row[3]) == "own")
      info.from = functions::whatsapp_number(text_or_empty(row[4]));
    out.emplace(text_or_empty(row[0]), std::move(info));
  }
  return out;
}

struct appointment {
  std::string id, clinic_id, date, time, created_at, patient_name, phone;
};

// The pending or confirmed appointments of a local day not yet claimed for `event_key`.
core::result<std::vector<appointment>> unclaimed_appointments(store::connection& c,
                                                              const std::string& date,
                                                              const std::string& event_key) {
  // A pending claim does not hide an appointment, so an interrupted send is listed again. The
  // recipient is not part of the test: once a reminder is settled, a changed phone number does not
  // bring a second one.
  std::vector<appointment> out;
  // The cast compares the id as text, as the claims store it, so the claims' key is used.
  auto st = c.for_each_row(
      "SELECT a.\"id\", a.\"clinic_id\", a.\"date\", coalesce(a.\"time\", ''), a.\"created_at\", "
      "p.\"name\", coalesce(p.\"phone\", '') FROM \"appointments\" AS a JOIN \"patients\" AS p ON "
      "p.\"id\" = a.\"patient_id\" WHERE a.\"date\" = ? AND a.\"status\" IN ('pending', "
      "'confirmed') AND NOT EXISTS (SELECT 1 FROM \"scheduled_send_claims\" AS k WHERE "
      "k.\"event_key\" = ? AND k.\"occurrence\" = CAST(a.\"id\" AS text) AND k.\"outcome\" <> "
      "'pending')",
      {date, event_key}, [&](const store::row_view& r) -> core::status {
        out.push_back({std::string(r.text(0)), std::string(r.text(1)), std::string(r.text(2)),
                       std::string(r.text(3)), std::string(r.text(4)), std::string(r.text(5)),
                       std::string(r.text(6))});
        return core::ok_v;
      });
  if (!st) return std::move(st).err();
  return out;
}

// The appointment id serves as the occurrence key, so the date and time can change without making
// a new occurrence.
occurrence reminder(const std::string& event_key, const appointment& a, const clinic_info& info,
                    const std::string& recipient) {
  return {event_key,
          a.clinic_id,
          recipient,
          a.id,
          {{"patient_name", a.patient_name},
           {"clinic_name", info.name},
           {"date", a.date},
           {"time", a.time},
           {"contact_number", info.phone}},
          info.from};
}

// What one sweep found: `due` is to be sent, `stale` is only to be claimed so that later sweeps
// pass over it.
struct plan {
  std::vector<occurrence> due;
  std::vector<occurrence> stale;
};

// Day-before reminders: sent from the reminder time of the day before until the day begins,
// never for an appointment made after that time. Those left from yesterday are stale.
core::status plan_day_before(store::connection& c, const std::map<std::string, clinic_info>& cl,
                             const send_times& t, std::int64_t now_ms, plan& p) {
  const std::int64_t today = functions::local_day_of(now_ms);
  // With a reminder time of 18:00, a sweep at 19:00 on the 9th finds the appointments of the 10th
  // due, since their reminder time was 18:00 on the 9th. Those of the 9th had theirs on the 8th,
  // and their day has begun, so any left over are stale.
  for (std::int64_t day : {today, today + 1}) {
    const std::int64_t at = local_instant_ms(day - 1, t.reminder);
    if (at > now_ms) continue;
    const bool of_use = now_ms < local_instant_ms(day, 0);
    auto list = unclaimed_appointments(c, day_text(day), "appointment_reminder");
    if (!list) return std::move(list).err();
    // created_at is compared as text, which works only while both sides use a format that sorts by
    // time.
    const std::string at_text = store::instant_text(at);
    for (const auto& a : *list) {
      auto to = functions::whatsapp_number(a.phone);
      auto info = cl.find(a.clinic_id);
      // Appointments dropped here are neither due nor stale, so no claim is written and the next
      // sweep looks at them again.
      if (!to || info == cl.end() || a.created_at > at_text) continue;
      (of_use ? p.due : p.stale).push_back(reminder("appointment_reminder", a, info->second, *to));
    }
  }
  return core::ok_v;
}

// Same-day reminders: from the lead time before the start while the appointment is ahead.
core::status plan_same_day(store::connection& c, const std::map<std::string, clinic_info>& cl,
                           const send_times& t, std::int64_t now_ms, plan& p) {
  const std::int64_t today = functions::local_day_of(now_ms);
  // Tomorrow is included because the lead can reach back over midnight: with a lead of 120
  // minutes, an appointment at 00:30 is due from 22:30 the evening before. Yesterday is included
  // so that reminders missed late in the day are still marked stale.
  for (std::int64_t day : {today - 1, today, today + 1}) {
    auto list = unclaimed_appointments(c, day_text(day), "appointment_reminder_today");
    if (!list) return std::move(list).err();
    for (const auto& a : *list) {
      auto minute = booking::clock_minutes(a.time);
      auto to = functions::whatsapp_number(a.phone);
      auto info = cl.find(a.clinic_id);
      // Without a readable time there is no start to count back from, so the appointment gets no
      // same-day reminder.
      if (!minute || !to || info == cl.end()) continue;
      const std::int64_t start = local_instant_ms(day, *minute);
      const std::int64_t at = start - t.same_day_lead * minute_ms;
      // For a 10:00 start and a lead of 120 minutes, the reminder is due from 08:00 until just
      // before 10:00 and stale from 10:00 on. An appointment made after 08:00 gets none.
      if (at > now_ms || a.created_at > store::instant_text(at)) continue;
      (now_ms < start ? p.due : p.stale)
          .push_back(reminder("appointment_reminder_today", a, info->second, *to));
    }
  }
  return core::ok_v;
}

// The doctors' daily summary: on its day, from its time.
core::status plan_daily_summary(store::connection& c, const std::map<std::string, clinic_info>& cl,
                                const send_times& t, std::int64_t now_ms, plan& p) {
  // Only today is looked at, so a summary missed for a whole day is dropped without a stale claim.
  const std::int64_t today = functions::local_day_of(now_ms);
  if (local_instant_ms(today, t.daily_summary) > now_ms) return core::ok_v;
  const std::string date = day_text(today);
  // ?1 is bound once and used both for the appointment date and for the claim's occurrence. The
  // recipient built in SQL has to match the form whatsapp_number returns; where it differs, a
  // settled summary is planned again and only claim() drops it.
  return c.for_each_row(
      "SELECT d.\"clinic_id\", d.\"name\", d.\"phone\", (SELECT count(*) FROM \"appointments\" AS "
      "a WHERE a.\"doctor_id\" = d.\"id\" AND a.\"date\" = ?1 AND a.\"status\" NOT IN "
      "('cancelled', 'no_show')) FROM \"doctors\" AS d WHERE coalesce(d.\"phone\", '') <> '' AND "
      "NOT EXISTS (SELECT 1 FROM \"scheduled_send_claims\" AS k WHERE k.\"event_key\" = "
      "'doctor_daily_summary' AND k.\"occurrence\" = ?1 AND k.\"clinic_id\" = d.\"clinic_id\" AND "
      "k.\"recipient\" = '91' || substr(d.\"phone\", -10) AND k.\"outcome\" <> 'pending')",
      {date}, [&](const store::row_view& r) -> core::status {
        auto to = functions::whatsapp_number(r.text(2));
        auto info = cl.find(std::string(r.text(0)));
        // Returning ok skips this doctor alone; an error would end the whole sweep.
        if (!to || info == cl.end()) return core::ok_v;
        p.due.push_back({"doctor_daily_summary",
                         info->first,
                         *to,
                         date,
                         {{"doctor_name", std::string(r.text(1))},
                          {"clinic_name", info->second.name},
                          {"date", date},
                          {"appointment_count", std::to_string(r.integer(3))}},
                         info->second.from});
        return core::ok_v;
      });
}

// Weekly (Monday) and monthly (the 1st) reports to each clinic's phone, within 24 hours of
// their time; later they are stale.
core::status plan_reports(store::connection& c, const std::map<std::string, clinic_info>& cl,
                          const send_times& t, std::int64_t now_ms, plan& p) {
  const std::int64_t today = functions::local_day_of(now_ms);
  int y = 0;
  unsigned m = 0, d = 0;
  functions::civil_from_days(today, y, m, d);
  // Day 0 is 1 January 1970, a Thursday: (0 + 11) % 7 is 4. Using 11 and not 4 keeps the sum
  // positive for negative day numbers too.
  const int weekday = static_cast<int>(((today % 7) + 11) % 7);  // 0 Sunday
  // Steps back to the latest Monday, today included: a Monday (1) goes back 0 days, a Sunday (0)
  // goes back 6.
  const std::int64_t monday = today - ((weekday + 6) % 7);
  const std::int64_t first = functions::days_from_civil(y, m, 1);
  struct report {
    const char* event;
    std::int64_t day;   // the day it is sent
    std::int64_t from;  // the period it covers
    std::int64_t to;
  };
  std::vector<report> reports;
  // A report sent on Monday the 14th covers the 7th to the 13th. The Monday before is always more
  // than 24 hours past its time, so it is listed only to have a missed report marked stale.
  for (std::int64_t sent_on : {monday, monday - 7})
    reports.push_back({"weekly_report", sent_on, sent_on - 7, sent_on - 1});
  // The first of this month and of the month before; in January the latter is 1 December of the
  // previous year.
  for (std::int64_t sent_on :
       {first, functions::days_from_civil(m == 1 ? y - 1 : y, m == 1 ? 12 : m - 1, 1)}) {
    int py = 0;
    unsigned pm = 0, pd = 0;
    // The day before the sending day lies in the month reported on, which gives the period's
    // start: a report sent on 1 March covers 1 February to the last day of February.
    functions::civil_from_days(sent_on - 1, py, pm, pd);
    reports.push_back(
        {"monthly_report", sent_on, functions::days_from_civil(py, pm, 1), sent_on - 1});
  }
  for (const auto& r : reports) {
    const std::int64_t at = local_instant_ms(r.day, t.report);
    if (at > now_ms) continue;
    // With a report time of 08:00, Monday's report can go out until just before 08:00 on Tuesday.
    const bool of_use = now_ms < at + day_ms;
    for (const auto& [clinic_id, info] : cl) {
      auto to = functions::whatsapp_number(info.phone);
      if (!to) continue;
      // Asked without the recipient, so a clinic that changes its phone after a report was settled
      // does not get it twice. Asking before the figures are worked out also spares that effort on
      // every later sweep.
      auto claimed = c.query(
          "SELECT 1 FROM \"scheduled_send_claims\" WHERE \"event_key\" = ? AND \"clinic_id\" = ? "
          "AND \"occurrence\" = ? AND \"outcome\" <> 'pending'",
          {std::string(r.event), clinic_id, day_text(r.day)});
      if (!claimed) return std::move(claimed).err();
      if (!claimed->data.empty()) continue;
      occurrence o{r.event, clinic_id, *to, day_text(r.day), nlohmann::json::object(), info.from};
      // A stale report is claimed but never sent, so its figures are not computed and its
      // variables stay empty.
      if (of_use) {
        auto f = functions::period_figures(c, clinic_id, info.root, r.from, r.to);
        if (!f) return std::move(f).err();
        o.variables = functions::figures_variables(*f);
        o.variables["clinic_name"] = info.name;
        o.variables["from_date"] = day_text(r.from);
        o.variables["to_date"] = day_text(r.to);
      }
      (of_use ? p.due : p.stale).push_back(std::move(o));
    }
  }
  return core::ok_v;
}

// Accepts five characters with a colon in the middle and a value below 1440: "08:30" gives 510,
// while "9:05" fails on its length.
std::optional<int> minutes_of(const std::string& text) {
  if (text.size() != 5 || text[2] != ':') return std::nullopt;
  auto m = booking::clock_minutes(text);
  if (!m || *m >= 1440) return std::nullopt;
  return m;
}

}  // namespace

// The table ties each setting to the member it fills, so the loop writes straight into `t`. The
// lead is a length of time in the same notation: "02:00" means 120 minutes before the start. The
// first bad value ends the reading, and the error names its option.
core::result<send_times> read_send_times(const core::settings& s) {
  send_times t;
  struct field {
    const std::string& text;
    int& out;
    const char* name;
  } fields[] = {{s.reminder_time, t.reminder, "--reminder-time"},
                {s.same_day_reminder_lead, t.same_day_lead, "--same-day-reminder-lead"},
                {s.daily_summary_time, t.daily_summary, "--daily-summary-time"},
                {s.report_time, t.report, "--report-time"}};
  for (auto& f : fields) {
    auto m = minutes_of(f.text);
    if (!m) return core::bad_request(std::string(f.name) + " takes a time as HH:MM");
    f.out = *m;
  }
  return t;
}

// Planning only reads, and an error in any step ends the sweep before a claim is written or a
// message sent. An error while sending returns no counts, although earlier messages may have gone
// out and been settled.
core::result<sweep_result> run_due_sends(functions::service& svc, const send_times& times,
                                         std::int64_t now_ms) {
  auto planned = svc.db().read([&](store::connection& c) -> core::result<plan> {
    auto cl = clinics(c);
    if (!cl) return std::move(cl).err();
    plan p;
    // The steps append to one list that is sent in order, so where a clinic's limit is short,
    // day-before reminders take the room first and reports last.
    for (auto step : {plan_day_before, plan_same_day, plan_daily_summary, plan_reports})
      if (auto st = step(c, *cl, times, now_ms, p); !st) return std::move(st).err();
    return p;
  });
  if (!planned) return std::move(planned).err();
  sweep_result result;
  auto stale = skip_stale(svc, planned->stale);
  if (!stale) return std::move(stale).err();
  result.stale = *stale;
  if (auto st = send_all(svc, std::move(planned->due), now_ms, result); !st)
    return std::move(st).err();
  return result;
}

// The thread keeps a reference to `svc`, which must therefore outlive the timer; the times, clock
// and interval are its own copies. The first sweep starts at once, and the interval is counted
// from the end of each sweep, so two sweeps of one timer never overlap.
send_timer::send_timer(functions::service& svc, send_times times,
                       std::function<std::int64_t()> now_ms, std::chrono::milliseconds interval) {
  thread_ = std::thread([this, &svc, times, now_ms = std::move(now_ms), interval] {
    core::name_this_thread("vt-schedule");
    std::unique_lock lock(mutex_);
    while (!stopping_) {
      // The mutex is released for the length of the sweep, so the destructor can set stopping_
      // while messages are still going out.
      lock.unlock();
      auto r = run_due_sends(svc, times, now_ms());
      // A failed sweep is only logged; the loop tries again after the interval.
      if (!r) core::log_error("scheduled sends failed: " + r.err().message);
      lock.lock();
      // The predicate is tested before waiting, so a stop requested during the sweep ends the loop
      // at once even though its notification found nobody waiting.
      wake_.wait_for(lock, interval, [this] { return stopping_; });
    }
  });
}

// Setting the flag under the mutex keeps the change from slipping in between the thread's test of
// stopping_ and its wait, where the wake-up would be lost. The join then waits for a running sweep
// to finish, so destruction can take as long as the sends still due.
send_timer::~send_timer() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

}  // namespace veltrano::schedule
