#include "realtime/hub.h"

#include <algorithm>
#include <boost/asio/post.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/write.hpp>
#include <chrono>
#include <map>
#include <optional>
#include <tuple>

#include "core/log.h"
#include "core/thread_name.h"
#include "core/usable_cores.h"
#include "core/wake_batch.h"
#include "http/message.h"
#include "realtime/row_check.h"
#include "realtime/session_registry.h"
#include "realtime/ws_handshake.h"
#include "realtime/ws_session.h"
#include "rules/scope.h"
#include "store/instant_text.h"

namespace veltrano::realtime {

namespace beast = boost::beast;
namespace bhttp = beast::http;

namespace {

// Changes offered under one snapshot at most: a long backlog still lets go of its reader.
constexpr std::size_t max_batch = 256;
// The subscribers' costs are halved after this many changes: what counts is their cost of late.
constexpr std::size_t halving_period = 1024;
// What a frame queued, a subscription entry looked at and a change taken cost beside a row
// check.
constexpr double frame_cost = 1.0 / 16;
constexpr double look_cost = 1.0 / 64;
constexpr double change_cost = 1.0 / 16;
// Behind, the dispatcher closes the costliest user only when that user alone took at least
// this part of all it did of late, the changes' own cost among it: a flood of changes nobody
// asks for is no subscriber's doing, and closing one whose cost is small beside it would not
// catch the dispatcher up.
constexpr double shed_share = 0.25;
constexpr const char* shed_reason =
    "The server is behind with changes and closed this connection, whose subscriptions cost it "
    "the most. Connect again to subscribe.";
constexpr const char* lost_reason =
    "Changes came faster than the server could send them and some were lost. Connect again to "
    "subscribe, and read the data again.";
// How many times the changes that may wait are kept before a busy clinic's are dropped.
constexpr std::size_t drop_factor = 16;

std::string utc_now_text() {
  return store::instant_text(std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count());
}

std::int64_t unix_now() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Answers an upgrade that may not proceed with a plain HTTP error and closes.
void refuse_upgrade(boost::asio::ip::tcp::socket socket, unsigned version, const core::error& e) {
  auto stream = std::make_shared<beast::tcp_stream>(std::move(socket));
  auto res = std::make_shared<bhttp::response<bhttp::string_body>>(
      static_cast<bhttp::status>(e.http_status), version);
  res->set(bhttp::field::content_type, "application/json; charset=utf-8");
  if (e.http_status == 426) res->set(bhttp::field::sec_websocket_version, "13");
  if (e.http_status == 429) res->set(bhttp::field::retry_after, "5");
  res->body() = e.to_json().dump();
  res->keep_alive(false);
  res->prepare_payload();
  stream->expires_after(std::chrono::seconds(10));
  bhttp::async_write(*stream, *res, [stream, res](beast::error_code, std::size_t) {
    beast::error_code ignored;
    stream->socket().shutdown(boost::asio::ip::tcp::socket::shutdown_send, ignored);
  });
}

// Whose share of the waiting changes a change holds: its row's clinic, or for a row filed
// through a parent that parent's key (one clinic's too); "" for the rest.
std::string share_of(const catalog::table& t, const nlohmann::json& row) {
  using catalog::rule_kind;
  if (!row.is_object() || t.rule.column.empty()) return {};
  const auto it = row.find(t.rule.column);
  if (it == row.end()) return {};
  switch (t.rule.kind) {
    case rule_kind::clinic:
    case rule_kind::root_clinic:
    case rule_kind::service:
      return it->is_string() ? it->get<std::string>() : std::string();
    case rule_kind::via:
      return t.rule.parent_table + ":" + frame_text(*it);
    default:
      return {};
  }
}

}  // namespace

hub::hub(const hub_context& ctx, std::string anon_key, hub_options options)
    : ctx_(ctx),
      anon_key_(std::move(anon_key)),
      options_(options),
      sessions_(std::make_shared<session_registry>()),
      quota_(std::make_shared<channel_quota>(options.limits)),
      index_(ctx.schema) {
  const unsigned loops =
      options_.io_threads ? options_.io_threads : std::clamp(core::usable_cores() / 4, 1u, 4u);
  for (unsigned i = 0; i < loops; ++i) {
    auto& loop = *io_loops_.emplace_back(std::make_unique<io_loop>());
    loop.thread = std::thread([&io = loop.io] {
      core::name_this_thread("vt-hub-io");
      io.run();
    });
  }
  dispatcher_ = std::thread([this] {
    core::name_this_thread("vt-fan-out");
    run();
  });
}

hub::~hub() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  dispatcher_.join();
  for (auto& loop : io_loops_) {
    loop->work.reset();
    loop->io.stop();
  }
  for (auto& loop : io_loops_) loop->thread.join();
}

void hub::accept(boost::asio::ip::tcp::socket socket, bhttp::request<bhttp::string_body> req,
                 std::string client_address) {
  const std::string_view target(req.target().data(), req.target().size());
  const auto q = target.find('?');
  http::request probe;
  if (q != std::string_view::npos) probe.query = std::string(target.substr(q + 1));
  if (probe.query_param("apikey") != anon_key_) {
    return refuse_upgrade(
        std::move(socket), req.version(),
        core::error{401, "401", "No API key found in request or it is not valid."});
  }
  const auto version = req[bhttp::field::sec_websocket_version];
  std::string key(req[bhttp::field::sec_websocket_key]);
  if (auto refused = ws::check_handshake({version.data(), version.size()}, key)) {
    return refuse_upgrade(std::move(socket), req.version(),
                          core::error{static_cast<int>(refused->status),
                                      std::to_string(refused->status), refused->message});
  }
  auto place = quota_->open(client_address);
  if (!place) {
    return refuse_upgrade(
        std::move(socket), req.version(),
        core::error{429, "429", "Too many change connections from this address."});
  }
  // The connection moves from the loop that read its upgrade to the hub's own.
  boost::system::error_code ec;
  const auto protocol = socket.local_endpoint(ec).protocol();
  if (ec) return;
  const auto handle = socket.release(ec);
  if (ec) {
    core::log_error("realtime: a connection could not be taken over: " + ec.message());
    return;
  }
  auto& io = io_loops_[next_loop_.fetch_add(1) % io_loops_.size()]->io;
  boost::asio::ip::tcp::socket own(io, protocol, handle);
  auto session = std::make_shared<ws_session>(
      std::move(own), ctx_,
      session_limits{options_.max_queued_frames, options_.max_queued_bytes, options_.idle_timeout,
                     options_.stall_limit},
      std::move(place));
  sessions_->add(session);
  boost::asio::post(io,
                    [session, key = std::move(key)]() mutable { session->start(std::move(key)); });
}

void hub::on_change(const catalog::table& t, std::string event, nlohmann::json record,
                    nlohmann::json old_record) {
  if (!t.published) return;
  const nlohmann::json& row = event == "DELETE" ? old_record : record;
  std::string share = share_of(t, row);
  std::optional<std::string> moved_from;
  if (event == "UPDATE" && old_record.is_object()) {
    if (std::string was = share_of(t, old_record); was != share) moved_from = std::move(was);
  }
  std::unique_lock lock(mutex_);
  if (stopping_) return;
  // Never waits: the writer's one thread reports every clinic's changes.
  const std::size_t bound = options_.max_pending_changes;
  auto held = pending_.find(share);
  if (pending_count_ >= drop_factor * bound && held != pending_.end() &&
      held->second.size() >= bound) {
    lost_.insert(lost_of({&t, std::move(event), {}, {}, {}, std::move(share), 0, {}}));
    return;
  }
  if (held == pending_.end()) {
    held = pending_.try_emplace(share).first;
    turns_.push_back(share);
  }
  held->second.push_back({&t, std::move(event), std::move(record), std::move(old_record),
                          utc_now_text(), std::move(share), next_seq_++, std::move(moved_from)});
  ++pending_count_;
  if (pending_count_ > bound && pending_.size() > 1) behind_ = true;
  // The dispatcher wakes once the lock is free to take, and once for all the changes of a
  // batch (a group's commit) rather than for each.
  lock.unlock();
  core::wake_batch::wake(this, &hub::wake_dispatcher);
}

void hub::wake_dispatcher(void* self) {
  static_cast<hub*>(self)->changed_.notify_all();
}

void hub::wait_idle() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return pending_count_ == 0 && !busy_; });
}

void hub::run() {
  std::unique_lock lock(mutex_);
  std::uint64_t cutoffs_seen = 0;
  for (;;) {
    // Idle, it still looks at the session ends twice a second, so an open screen learns that
    // its session ended at once rather than with its clinic's next change.
    const bool woken = changed_.wait_for(lock, std::chrono::milliseconds(500),
                                         [&] { return pending_count_ > 0 || stopping_; });
    if (!woken) {
      lock.unlock();
      end_ended_sessions(cutoffs_seen);
      lock.lock();
      continue;
    }
    if (pending_count_ == 0) return;
    // The changes waiting, offered under one snapshot: a busy day's changes share its reader
    // and each user's scope instead of taking them one change at a time.
    std::vector<change> batch = take_batch();
    const bool behind = std::exchange(behind_, false);
    const auto lost = std::exchange(lost_, {});
    busy_ = true;
    lock.unlock();
    changed_.notify_all();
    dispatch(batch, behind, lost);
    // Freed before the lock is taken again: the writer reporting changes never waits for it.
    batch = {};
    lock.lock();
    busy_ = false;
    changed_.notify_all();
  }
}

std::vector<hub::change> hub::take_batch() {
  std::vector<change> batch;
  batch.reserve(std::min(pending_count_, max_batch));
  // A moved row's update waits until its earlier share has sent the row's earlier changes.
  const auto waits = [&](const change& c) {
    if (!c.moved_from) return false;
    const auto earlier = pending_.find(*c.moved_from);
    return earlier != pending_.end() && earlier->second.front().seq < c.seq;
  };
  // Rounds over the shares waiting, one change of each; a round that takes none ends it,
  // though the oldest change waiting never waits.
  for (bool took = true; took && batch.size() < max_batch;) {
    took = false;
    for (std::size_t n = turns_.size(); n > 0 && batch.size() < max_batch; --n) {
      std::string share = std::move(turns_.front());
      turns_.pop_front();
      const auto it = pending_.find(share);
      if (waits(it->second.front())) {
        turns_.push_back(std::move(share));
        continue;
      }
      batch.push_back(std::move(it->second.front()));
      it->second.pop_front();
      --pending_count_;
      took = true;
      if (it->second.empty()) {
        pending_.erase(it);
      } else {
        turns_.push_back(std::move(share));
      }
    }
  }
  return batch;
}

void hub::end_ended_sessions(std::uint64_t& cutoffs_seen) {
  const std::uint64_t cutoffs = ctx_.tokens.cutoffs_generation();
  if (cutoffs == cutoffs_seen) return;
  cutoffs_seen = cutoffs;
  for (auto& session : sessions_->live()) session->end_ended_sessions(cutoffs);
}

void hub::dispatch(const std::vector<change>& batch, bool behind,
                   const std::set<lost_changes>& lost) {
  // A subscription whose session its owner ended gets nothing more: checked again only when
  // the cutoffs moved since its connection was last checked.
  const std::uint64_t cutoffs = ctx_.tokens.cutoffs_generation();
  auto live = sessions_->live();
  bool subscribed = !tracked_.empty();
  for (auto& session : live) {
    session->end_ended_sessions(cutoffs);
    subscribed = subscribed || !session->state().subscriptions()->empty();
  }
  if (!subscribed) return;
  const std::int64_t now = unix_now();
  ++batches_;

  // How many of the batch's changes were offered in full.
  std::size_t done = 0;
  core::status offered = core::ok_v;
  try {
    offered = ctx_.db.read([&](store::connection& conn) -> core::status {
      track(conn, live);
      shed_lost(lost);
      if (behind) shed_costliest();
      row_checker checker(conn);
      for (; done < batch.size(); ++done) {
        if (auto st = offer(checker, batch[done], now); !st) return st;
      }
      return core::ok_v;
    });
  } catch (const std::exception& e) {
    offered = core::internal(e.what());
  }
  if (!offered) {
    // The changes not offered are lost to their subscribers, who are told so that their
    // screens read again.
    core::log_error("realtime: changes could not be offered: " + offered.err().message);
    std::set<lost_changes> failed;
    for (std::size_t i = done; i < batch.size(); ++i) failed.insert(lost_of(batch[i]));
    shed_lost(failed);
  }
  // A connection's frames of the whole batch go to its outbox together, so that its writer
  // wakes once and writes them in one go rather than one change at a time. The changes offered
  // before a failure still go out.
  for (auto& [id, t] : tracked_) {
    // A connection closed as lost reads everything again: the frames before its close are moot.
    if (!t.frames.empty() && t.session && !t.shed) t.session->offer(std::move(t.frames));
    t.frames.clear();
    t.session.reset();
  }
}

void hub::track(store::connection& conn, const std::vector<std::shared_ptr<ws_session>>& live) {
  // Resolved once per user and batch: a membership change committed before the batch's
  // changes were reported takes effect in it. A scope whose content did not change keeps its
  // object, and the entries filed with it stay.
  std::unordered_map<std::string, std::shared_ptr<const rules::scope>> resolved;
  const auto scope_for = [&](const auth::claims& claims) -> std::shared_ptr<const rules::scope> {
    auto [it, fresh] = resolved.try_emplace(claims.user_id);
    if (!fresh) return it->second;
    auto s = rules::resolve_scope(conn, ctx_.schema, claims);
    if (!s) {
      core::log_error("realtime: a subscriber's scope could not be resolved: " + s.err().message);
      return nullptr;
    }
    const auto before = scopes_.find(claims.user_id);
    if (before != scopes_.end() && before->second->generation != 0 &&
        before->second->generation == s->generation) {
      it->second = before->second;
    } else {
      it->second = std::make_shared<const rules::scope>(std::move(s).value());
    }
    return it->second;
  };

  for (const auto& session : live) {
    auto subs = session->state().subscriptions();
    // A connection that never subscribed costs nothing.
    if (subs->empty() && !ids_.count(session)) continue;
    auto [at, fresh] = ids_.try_emplace(session, next_id_ + 1);
    if (fresh) ++next_id_;
    const std::uint64_t id = at->second;
    tracked& t = tracked_[id];
    t.key = session;
    t.session = session;
    t.seen = batches_;
    if (t.shed) continue;
    bool same = subs == t.subscriptions;
    for (std::size_t i = 0; same && i < t.scopes.size(); ++i) {
      const auto& u = t.scopes[i];
      same = u.scope && u.scope == scope_for((*subs)[u.sub].claims);
    }
    if (same) continue;
    index_.remove(id);
    t.scopes.clear();
    for (std::size_t i = 0; i < subs->size(); ++i) {
      const auto& user = (*subs)[i].claims.user_id;
      const bool known = std::any_of(t.scopes.begin(), t.scopes.end(), [&](const auto& u) {
        return (*subs)[u.sub].claims.user_id == user;
      });
      if (!known) t.scopes.push_back({i, scope_for((*subs)[i].claims)});
    }
    t.subscriptions = std::move(subs);
    // A user whose scope could not be read would hear nothing: its screens are told to read
    // again rather than wait for changes that never come.
    if (std::any_of(t.scopes.begin(), t.scopes.end(), [](const auto& u) { return !u.scope; })) {
      shed(id, t, lost_reason);
      continue;
    }
    index_.add(id, *t.subscriptions, [&](const auth::claims& claims) -> const rules::scope* {
      for (const auto& u : t.scopes)
        if ((*t.subscriptions)[u.sub].claims.user_id == claims.user_id) return u.scope.get();
      return nullptr;
    });
  }
  // The connections that ended since the last batch.
  for (auto it = tracked_.begin(); it != tracked_.end();) {
    if (it->second.seen == batches_) {
      ++it;
      continue;
    }
    index_.remove(it->first);
    ids_.erase(it->second.key);
    it = tracked_.erase(it);
  }
  scopes_ = std::move(resolved);
}

void hub::shed(std::uint64_t id, tracked& t, const char* reason) {
  index_.remove(id);
  t.shed = true;
  t.subscriptions.reset();
  t.scopes.clear();
  // A batch that failed before it looked at the open connections has not taken this one.
  if (auto session = t.session ? t.session : t.key.lock()) session->shed(reason);
}

hub::lost_changes hub::lost_of(const change& c) const {
  const bool by_clinic = filing_table(ctx_.schema, *c.table) == c.table;
  return {c.table, by_clinic ? std::optional<std::string>(c.share) : std::nullopt};
}

void hub::shed_lost(const std::set<lost_changes>& lost) {
  for (const auto& l : lost) {
    for (const std::uint64_t id : index_.owners(*l.table, l.clinic ? &*l.clinic : nullptr))
      shed(id, tracked_.at(id), lost_reason);
  }
}

void hub::shed_costliest() {
  std::unordered_map<std::string_view, double> by_user;
  for (const auto& [id, t] : tracked_) {
    if (t.shed || t.scopes.empty()) continue;
    by_user[(*t.subscriptions)[t.scopes.front().sub].claims.user_id] += t.cost;
  }
  const auto costliest =
      std::max_element(by_user.begin(), by_user.end(),
                       [](const auto& a, const auto& b) { return a.second < b.second; });
  if (costliest == by_user.end() || costliest->second <= 0 ||
      costliest->second < shed_share * work_)
    return;
  const std::string user(costliest->first);
  std::size_t closed = 0;
  for (auto& [id, t] : tracked_) {
    if (t.shed || t.scopes.empty() || t.cost <= 0 ||
        (*t.subscriptions)[t.scopes.front().sub].claims.user_id != user)
      continue;
    shed(id, t, shed_reason);
    ++closed;
  }
  core::log_info("realtime: behind with changes; closed " + std::to_string(closed) +
                 " connections of the user whose subscriptions cost the most");
}

core::status hub::offer(row_checker& checker, const change& c, std::int64_t now) {
  if (++offered_since_halving_ >= halving_period) {
    offered_since_halving_ = 0;
    for (auto& [id, t] : tracked_) t.cost /= 2;
    work_ /= 2;
  }
  work_ += change_cost;
  const auto charge = [this](tracked& t, double cost) {
    t.cost += cost;
    work_ += cost;
  };
  const bool removed = c.event == "DELETE";
  const nlohmann::json& row = removed ? c.old_record : c.record;
  if (!row.is_object() || !index_.watches(*c.table)) return core::ok_v;
  // Whose clinic the row is: read from it, or for a table filed through its parent looked up
  // once for every subscriber.
  std::string clinic;
  if (const catalog::table* filed = filing_table(ctx_.schema, *c.table); filed == c.table) {
    const auto it = row.find(filed->rule.column);
    if (it == row.end() || !it->is_string()) return core::ok_v;
    clinic = it->get<std::string>();
  } else if (filed) {
    auto found = checker.parent_clinic(ctx_.schema, *c.table, *filed, row);
    if (!found) return std::move(found).err();
    if (!*found) return core::ok_v;
    clinic = std::move(**found);
  }
  candidates_.clear();
  index_.candidates(*c.table, c.event, clinic, row, candidates_);
  if (candidates_.empty()) return core::ok_v;

  // Subscriptions of one user asking the same of the table see the same row: checked once
  // per change, however many connections and topics hold them. The frame's members sort
  // by name, its topic and type last, so the rest is encoded once too, and every frame
  // queued for it shares that one body (null: the row is not theirs to see).
  using check_key = std::tuple<std::string, const catalog::column*, store::value, bool>;
  using body = std::shared_ptr<const std::string>;
  std::map<check_key, body> bodies;
  auto body_for = [&](const subscription_index::entry& e, tracked& t) -> core::result<body> {
    const change_request& request = *e.change;
    check_key key{e.held->claims.user_id, request.filter ? request.filter->column : nullptr,
                  request.filter ? request.filter->value : store::value{}, request.names_clinic};
    auto [it, fresh] = bodies.try_emplace(std::move(key));
    if (!fresh) return it->second;
    const rules::scope& s = *e.scope;
    row_checks_.fetch_add(1, std::memory_order_relaxed);
    charge(t, 1);
    auto seen = checker.visible_row(request, s, row);
    if (!seen) return std::move(seen).err();
    if (!*seen) return body{};
    std::string old_record = "null";
    if (removed) {
      old_record = std::move(**seen);
    } else if (c.old_record.is_object()) {
      row_checks_.fetch_add(1, std::memory_order_relaxed);
      charge(t, 1);
      auto masked = checker.masked_row(*c.table, s, c.old_record);
      if (!masked) return std::move(masked).err();
      old_record = std::move(masked).value();
    }
    // The frame's object as nlohmann::json would write it, members in the order of their
    // names, without its closing brace: the topic and type follow.
    std::string text = "{\"commit_timestamp\":" + frame_text(c.commit_timestamp) +
                       ",\"event\":" + frame_text(c.event) + ",\"old_record\":";
    text += old_record;
    text += ",\"record\":";
    text += removed ? std::string_view("null") : std::string_view(**seen);
    text += ",\"schema\":\"public\",\"table\":";
    text += frame_text(c.table->name);
    it->second = std::make_shared<const std::string>(std::move(text));
    return it->second;
  };

  // In order of connection, subscription and entry: a subscription's first entry that lets
  // its user see the row sends its one frame. Every entry looked at is charged to its
  // connection, whether it sends anything or not.
  const subscription_index::entry* framed = nullptr;
  for (const auto* e : candidates_) {
    tracked& t = tracked_.at(e->owner);
    charge(t, look_cost);
    if (framed && framed->owner == e->owner && framed->sub == e->sub) continue;
    // An expired token receives nothing until the client sends a fresh one.
    if (e->held->claims.exp <= now) continue;
    auto seen = body_for(*e, t);
    if (!seen) return std::move(seen).err();
    if (!*seen) continue;
    t.frames.emplace_back(std::move(seen).value(), e->held->change_tail);
    charge(t, frame_cost);
    framed = e;
  }
  return core::ok_v;
}

}  // namespace veltrano::realtime
