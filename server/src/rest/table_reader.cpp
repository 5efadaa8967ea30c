#include "rest/table_reader.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <unordered_map>
#include <vector>

#include "core/thread_cpu_time.h"
#include "rest/answer_rows.h"
#include "rest/json_text.h"
#include "rest/sql_compiler.h"
#include "rest/substring_index.h"

namespace veltrano::rest {
namespace {

// Above this many matches in the substring index, walking the table in the read's order finds
// its rows sooner than sorting every match.
constexpr std::int64_t most_candidates = 4096;

// The same for the occurrences the vocabulary lists for a term of one or two characters:
// counting them costs more per row, and past this many a walk over 100,000 patients reaches
// its page about as soon as a sort of them ends.
constexpr std::int64_t most_occurrences = 512;

// The walk in the read's order is tried first for this many SQLite steps (about a tenth of a
// millisecond): a common term finds its page of rows early, as it always has, and only a rare
// one pays the index's lookup and sort.
constexpr int steps_per_check = 100;
constexpr int walk_checks = 30;

// A walk for a term of one or two characters that has met this many rows in its allowance goes
// on: the term is common enough that the rest of its page is near, sooner reached than its
// occurrences are counted.
constexpr std::int64_t walk_on_rows = 5;

// The answer buffer's capacity kept from one read to the next: a day's appointments fit.
constexpr std::size_t kept_buffer = 1 << 20;

// How the plain plan orders the rows the read's order leaves tied: the columns of the index it
// walks, in the direction it walks them (rowid last). Nullopt when it sorts instead (a sort leaves
// ties in whatever order it met them) and the read's order does not end in rowid, or when the index
// holds expressions. Plans are fixed per statement text, so answers are kept per text.
core::result<std::optional<std::vector<tie_term>>> plain_ties(store::connection& conn,
                                                              const checked_query& q,
                                                              const rules::scope& s) {
  using ties = std::optional<std::vector<tie_term>>;
  auto keys = compile_keys(q, s);
  if (!keys.ok()) return std::move(keys).err();
  thread_local std::unordered_map<std::string, ties> known;
  if (auto it = known.find(keys->sql); it != known.end()) return it->second;

  auto plan = conn.query("EXPLAIN QUERY PLAN " + keys->sql, keys->params);
  if (!plan.ok()) return std::move(plan).err();
  std::string index;
  bool sorts = false;
  for (const auto& row : plan->data) {
    const auto* detail = row.size() > 3 ? std::get_if<std::string>(&row[3]) : nullptr;
    if (detail == nullptr) continue;
    if (detail->find("TEMP B-TREE") != std::string::npos) sorts = true;
    for (std::string_view using_index : {" USING INDEX ", " USING COVERING INDEX "}) {
      auto at = detail->find(using_index);
      if (at == std::string::npos ||
          (!detail->starts_with("SEARCH t0 ") && !detail->starts_with("SCAN t0 ")))
        continue;
      at += using_index.size();
      index = detail->substr(at, detail->find(' ', at) - at);
    }
  }
  ties out;
  if (sorts) {
    if (q.order.empty()) out.emplace();
  } else if (index.empty()) {
    out.emplace(1, tie_term{});
  } else {
    auto cols = conn.query(
        "SELECT \"name\", \"desc\", \"coll\", \"cid\" FROM pragma_index_xinfo(?) WHERE \"key\" "
        "ORDER BY \"seqno\"",
        {index});
    if (!cols.ok()) return std::move(cols).err();
    out.emplace();
    for (const auto& c : cols->data) {
      const auto* name = std::get_if<std::string>(&c[0]);
      const auto* desc = std::get_if<std::int64_t>(&c[1]);
      const auto* coll = std::get_if<std::string>(&c[2]);
      if (name == nullptr || desc == nullptr) {
        out.reset();
        break;
      }
      out->push_back({*name, *desc != 0, coll && *coll != "BINARY" ? *coll : std::string()});
    }
    if (out) {
      out->push_back(tie_term{});
      // An order opposite to the index's is served by walking it backwards (Prev steps).
      auto code = conn.query("EXPLAIN " + keys->sql, keys->params);
      if (!code.ok()) return std::move(code).err();
      const bool backwards = std::any_of(code->data.begin(), code->data.end(), [](const auto& op) {
        const auto* name = op.size() > 1 ? std::get_if<std::string>(&op[1]) : nullptr;
        return name != nullptr && *name == "Prev";
      });
      if (backwards)
        for (auto& t : *out) t.descending = !t.descending;
    }
  }
  if (known.size() > 256) known.clear();
  known.emplace(keys->sql, out);
  return out;
}

// The plan of a read whose rows may be found through the substring index: it reads them among
// the index's candidates. Nullopt when the index cannot serve it.
core::result<std::optional<read_plan>> narrowing_of(store::connection& conn, const checked_query& q,
                                                    const rules::scope& s,
                                                    const read_paths& paths) {
  const substring_index* ix = paths.substring_index ? substring_index_of(*q.select.table) : nullptr;
  if (ix == nullptr) return std::optional<read_plan>();
  auto candidates = substring_candidates(q, *ix);
  if (!candidates) return std::optional<read_plan>();
  auto ties = plain_ties(conn, q, s);
  if (!ties.ok()) return std::move(ties).err();
  if (!*ties) return std::optional<read_plan>();
  read_plan plan;
  plan.candidates = std::move(candidates);
  plan.then_by = std::move(**ties);
  plan.embeds_per_read = paths.embeds_per_read;
  return std::optional<read_plan>(std::move(plan));
}

// Whether the index gives few enough candidates for the narrowing to be read among them.
core::result<bool> few_candidates(store::connection& conn, const read_plan& narrowed) {
  const candidate_rows& c = *narrowed.candidates;
  const std::int64_t most = c.occurrences ? most_occurrences : most_candidates;
  statement probe = compile_candidate_count(c, most);
  auto r = conn.query(probe.sql, probe.params);
  if (!r.ok()) return std::move(r).err();
  const auto* count = r->data.empty() ? nullptr : std::get_if<std::int64_t>(&r->data[0][0]);
  if (!count) return core::internal("candidate count answered no number");
  return *count < most;
}

// Watches every statement of one read on its connection and interrupts the one running when
// the read's time is up, when it must leave its event loop, when its client has left, or when
// a walk has taken its allowance of steps; tells which it was.
class read_clock {
 public:
  enum class stop { none, walk, hand_over, budget, gone };

  read_clock(store::connection& conn, const read_time& time)
      : db_(conn.raw()), time_(time), hand_over_(time.hand_over) {
    if (hand_over_) {
      loop_share_ = *hand_over_ - std::chrono::steady_clock::now();
      cpu_start_ = core::thread_cpu_time();
    }
    sqlite3_progress_handler(db_, steps_per_check, &read_clock::check, this);
  }
  ~read_clock() { sqlite3_progress_handler(db_, 0, nullptr, nullptr); }
  read_clock(const read_clock&) = delete;
  read_clock& operator=(const read_clock&) = delete;

  // The statements from here on until walk_done may take walk_checks checks. With `met` (the
  // rows met so far), a walk that has met walk_on_rows by then goes on to its end.
  void walk(const std::int64_t* met) {
    walk_left_ = walk_checks;
    met_ = met;
    stopped_ = stop::none;
  }
  void walk_done() {
    walk_left_.reset();
    met_ = nullptr;
  }
  stop stopped() const { return stopped_; }

 private:
  static int check(void* p) {
    auto& self = *static_cast<read_clock*>(p);
    if (self.walk_left_ && --*self.walk_left_ < 0) {
      if (self.met_ == nullptr || *self.met_ < walk_on_rows) {
        self.stopped_ = stop::walk;
        return 1;
      }
      self.walk_left_.reset();
    }
    if (self.time_.gone && self.time_.gone->load(std::memory_order_relaxed)) {
      self.stopped_ = stop::gone;
      return 1;
    }
    const auto now = std::chrono::steady_clock::now();
    if (self.hand_over_ && now >= *self.hand_over_) {
      // Time the thread spent waiting for a core held no other connection up more than the
      // read's own work would: the read leaves the loop once its own work reaches the share,
      // rather than starting over on the pool after the machine merely got busy.
      const auto spent = core::thread_cpu_time() - self.cpu_start_;
      if (spent >= self.loop_share_) {
        self.stopped_ = stop::hand_over;
        return 1;
      }
      self.hand_over_ = now + (self.loop_share_ - spent);
    }
    if (now >= self.time_.deadline) {
      // On a loop the read has not had its own time yet: the pool's run gets the whole budget.
      self.stopped_ = self.hand_over_ ? stop::hand_over : stop::budget;
      return 1;
    }
    return 0;
  }

  sqlite3* db_;
  const read_time& time_;
  std::optional<std::chrono::steady_clock::time_point> hand_over_;
  std::chrono::nanoseconds loop_share_{0};
  std::chrono::nanoseconds cpu_start_{0};
  std::optional<int> walk_left_;
  const std::int64_t* met_ = nullptr;
  stop stopped_ = stop::none;
};

}  // namespace

std::string json_array_of_rows(const store::rows& rows) {
  std::size_t size = 2;
  for (const auto& r : rows.data) {
    if (const auto* s = std::get_if<std::string>(&r.front())) size += s->size() + 1;
  }
  std::string out;
  out.reserve(size);
  out.push_back('[');
  bool first = true;
  for (const auto& r : rows.data) {
    const auto* s = std::get_if<std::string>(&r.front());
    if (!first) out.push_back(',');
    first = false;
    out += s ? std::string_view(*s) : std::string_view("null");
  }
  out.push_back(']');
  return out;
}

namespace {

core::status count_rows(store::connection& conn, const checked_query& q, const rules::scope& s,
                        const read_plan& plan, read_answer& a) {
  auto st = compile_count(q, s, plan);
  if (!st.ok()) return std::move(st).err();
  auto r = conn.query(st->sql, st->params);
  if (!r.ok()) return std::move(r).err();
  const auto* n = r->data.empty() ? nullptr : std::get_if<std::int64_t>(&r->data[0][0]);
  if (!n) return core::internal("count query answered no number");
  a.total = *n;
  return core::ok_v;
}

// How a read's statement may stop before its end (the clock then tells): never, once the
// walk's allowance is taken, or then only if it has met fewer than walk_on_rows.
enum class walk { none, allowance, until_met };

// The rows of the read as the answer's body, with its embeds.
core::status read_rows(store::connection& conn, const checked_query& q, const rules::scope& s,
                       const read_plan& plan, read_answer& a, read_clock& clock, walk w) {
  auto st = compile_read(q, s, plan);
  if (!st.ok()) return std::move(st).err();
  const std::vector<read_cell>& cells = st->cells;
  embed_holes embeds(cells);
  // The answer is written into this thread's buffer, which keeps its storage from request to
  // request, and copied out once at its final size: growing a fresh string for every answer
  // made the allocator hand large blocks back to the system and fault them in again.
  thread_local json_sink buffer;
  buffer.clear();
  buffer.put('[');
  a.rows = 0;
  if (w != walk::none) clock.walk(w == walk::until_met ? &a.rows : nullptr);
  auto done = conn.for_each_row(st->sql, st->params, [&](const store::row_view& row) {
    if (a.rows++ > 0) buffer.put(',');
    append_object(buffer, row, cells, 0, &embeds);
    return core::status(core::ok_v);
  });
  if (w != walk::none) clock.walk_done();
  if (done.ok()) {
    buffer.put(']');
    if (embeds.empty()) {
      a.body.assign(buffer.view());
    } else {
      done = embeds.fetch(conn, s);
      if (done.ok()) embeds.fill(buffer.view(), a.body);
    }
  }
  // A rare large answer leaves the buffer no larger than the common ones need.
  buffer.release_above(kept_buffer);
  return done;
}

}  // namespace

namespace {

core::result<read_answer> timed_read(store::connection& conn, const checked_query& q,
                                     const rules::scope& s, bool with_rows, bool with_count,
                                     const read_paths& paths, read_clock& clock) {
  read_plan plain;
  plain.embeds_per_read = paths.embeds_per_read;
  auto narrow = narrowing_of(conn, q, s, paths);
  if (!narrow.ok()) return std::move(narrow).err();
  std::optional<bool> few;
  auto narrowed_if_few = [&]() -> core::result<const read_plan*> {
    if (!few) {
      auto f = few_candidates(conn, **narrow);
      if (!f.ok()) return std::move(f).err();
      few = *f;
    }
    return *few ? &**narrow : &plain;
  };

  read_answer a;
  if (with_count || !with_rows) {
    const read_plan* plan = &plain;
    if (*narrow) {
      auto p = narrowed_if_few();
      if (!p.ok()) return std::move(p).err();
      plan = *p;
    }
    if (auto st = count_rows(conn, q, s, *plan, a); !st.ok()) return std::move(st).err();
  }
  if (!with_rows) {
    std::int64_t remaining = std::max<std::int64_t>(0, *a.total - q.offset.value_or(0));
    a.rows = q.limit ? std::min(*q.limit, remaining) : remaining;
    return a;
  }
  if (!*narrow || (few && !*few)) {
    if (auto st = read_rows(conn, q, s, plain, a, clock, walk::none); !st.ok())
      return std::move(st).err();
    return a;
  }
  if (!few && paths.walk_first) {
    // A term of one or two characters is mostly a common one: met often enough, it walks on as
    // such a search always has.
    auto st = read_rows(conn, q, s, plain, a, clock,
                        (*narrow)->candidates->occurrences ? walk::until_met : walk::allowance);
    if (st.ok()) return a;
    if (clock.stopped() != read_clock::stop::walk) return std::move(st).err();
  }
  auto plan = narrowed_if_few();
  if (!plan.ok()) return std::move(plan).err();
  if (auto st = read_rows(conn, q, s, **plan, a, clock, walk::none); !st.ok())
    return std::move(st).err();
  return a;
}

}  // namespace

namespace {

// What a read its clock stopped answers: an error, or handed_over (set on `handed`).
template <class Answer>
core::result<Answer> stopped_read(read_clock::stop stopped, core::result<Answer> a) {
  switch (stopped) {
    case read_clock::stop::hand_over: {
      Answer handed;
      handed.handed_over = true;
      return handed;
    }
    case read_clock::stop::budget:
      return core::error{503, "57014",
                         "The read took longer than the server allows. Narrow it with filters "
                         "or fewer rows."};
    case read_clock::stop::gone:
      return core::error{503, "57014", "The read was stopped: its client has gone."};
    default:
      return a;
  }
}

}  // namespace

core::result<read_answer> run_read(store::connection& conn, const checked_query& q,
                                   const rules::scope& s, bool with_rows, bool with_count,
                                   const read_paths& paths, const read_time& time) {
  read_clock clock(conn, time);
  auto a = timed_read(conn, q, s, with_rows, with_count, paths, clock);
  return stopped_read(clock.stopped(), std::move(a));
}

core::result<target_answer> find_target_rows(store::connection& conn, const checked_query& q,
                                             const rules::scope& s, rules::operation op,
                                             const read_time& time) {
  read_clock clock(conn, time);
  auto found = [&]() -> core::result<target_answer> {
    auto st = compile_targets(q, s, op);
    if (!st.ok()) return std::move(st).err();
    auto rows = conn.query(st->sql, st->params);
    if (!rows.ok()) return std::move(rows).err();
    return target_answer{std::move(*rows), false};
  }();
  return stopped_read(clock.stopped(), std::move(found));
}

std::string content_range(std::int64_t offset, std::int64_t rows, std::int64_t total) {
  if (rows <= 0) return "*/" + std::to_string(total);
  return std::to_string(offset) + "-" + std::to_string(offset + rows - 1) + "/" +
         std::to_string(total);
}

}  // namespace veltrano::rest
