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
  res->body() = e.to_json().dump();
  res->keep_alive(false);
  res->prepare_payload();
  stream->expires_after(std::chrono::seconds(10));
  bhttp::async_write(*stream, *res, [stream, res](beast::error_code, std::size_t) {
    beast::error_code ignored;
    stream->socket().shutdown(boost::asio::ip::tcp::socket::shutdown_send, ignored);
  });
}

}  // namespace

hub::hub(const hub_context& ctx, std::string anon_key, hub_options options)
    : ctx_(ctx),
      anon_key_(std::move(anon_key)),
      options_(options),
      sessions_(std::make_shared<session_registry>()) {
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
                 std::string) {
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
                     options_.stall_limit});
  sessions_->add(session);
  boost::asio::post(io,
                    [session, key = std::move(key)]() mutable { session->start(std::move(key)); });
}

void hub::on_change(const catalog::table& t, std::string event, nlohmann::json record,
                    nlohmann::json old_record) {
  if (!t.published) return;
  std::unique_lock lock(mutex_);
  if (pending_.size() >= options_.max_pending_changes) {
    // The dispatcher may not have been woken yet for what waits: a wake batch holds it back.
    changed_.notify_all();
    changed_.wait(lock,
                  [&] { return pending_.size() < options_.max_pending_changes || stopping_; });
  }
  if (stopping_) return;
  pending_.push_back(
      {&t, std::move(event), std::move(record), std::move(old_record), utc_now_text()});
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
  changed_.wait(lock, [&] { return pending_.empty() && !busy_; });
}

void hub::run() {
  std::unique_lock lock(mutex_);
  std::uint64_t cutoffs_seen = 0;
  for (;;) {
    // Idle, it still looks at the session ends twice a second, so an open screen learns that
    // its session ended at once rather than with its clinic's next change.
    const bool woken = changed_.wait_for(lock, std::chrono::milliseconds(500),
                                         [&] { return !pending_.empty() || stopping_; });
    if (!woken) {
      lock.unlock();
      end_ended_sessions(cutoffs_seen);
      lock.lock();
      continue;
    }
    if (pending_.empty()) return;
    // Every change waiting so far, in order, offered under one snapshot: a busy day's changes
    // share its reader and each user's scope instead of taking them one change at a time.
    std::vector<change> batch;
    const std::size_t n = std::min(pending_.size(), max_batch);
    batch.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
      batch.push_back(std::move(pending_.front()));
      pending_.pop_front();
    }
    busy_ = true;
    lock.unlock();
    changed_.notify_all();
    try {
      dispatch(batch);
    } catch (const std::exception& e) {
      core::log_error(std::string("realtime: a change could not be offered: ") + e.what());
    }
    lock.lock();
    busy_ = false;
    changed_.notify_all();
  }
}

void hub::end_ended_sessions(std::uint64_t& cutoffs_seen) {
  const std::uint64_t cutoffs = ctx_.tokens.cutoffs_generation();
  if (cutoffs == cutoffs_seen) return;
  cutoffs_seen = cutoffs;
  for (auto& session : sessions_->live()) session->end_ended_sessions(cutoffs);
}

void hub::dispatch(const std::vector<change>& batch) {
  std::vector<recipient> recipients;
  // A subscription whose session its owner ended gets nothing more: checked again only when
  // the cutoffs moved since its connection was last checked.
  const std::uint64_t cutoffs = ctx_.tokens.cutoffs_generation();
  for (auto& session : sessions_->live()) {
    session->end_ended_sessions(cutoffs);
    auto subscriptions = session->state().subscriptions();
    if (!subscriptions->empty())
      recipients.push_back({std::move(session), std::move(subscriptions), {}});
  }
  if (recipients.empty()) return;
  const std::int64_t now = unix_now();

  auto offered = ctx_.db.read([&](store::connection& conn) -> core::status {
    // Resolved once per user and batch: a membership change committed before the batch's
    // changes were reported takes effect in it.
    std::map<std::string, std::optional<rules::scope>> scopes;
    auto scope_for = [&](const auth::claims& claims) -> const rules::scope* {
      auto [it, fresh] = scopes.try_emplace(claims.user_id);
      if (fresh) {
        auto s = rules::resolve_scope(conn, ctx_.schema, claims);
        if (s) {
          it->second = std::move(s).value();
        } else {
          core::log_error("realtime: a subscriber's scope could not be resolved: " +
                          s.err().message);
        }
      }
      return it->second ? &*it->second : nullptr;
    };
    row_checker checker(conn);
    for (const change& c : batch) {
      if (auto st = offer(checker, c, recipients, now, scope_for); !st) return st;
    }
    return core::ok_v;
  });
  if (!offered) core::log_error("realtime: changes could not be offered: " + offered.err().message);
  // A connection's frames of the whole batch go to its outbox together, so that its writer
  // wakes once and writes them in one go rather than one change at a time. The changes offered
  // before a failure still go out.
  for (auto& r : recipients) {
    if (!r.frames.empty()) r.session->offer(std::move(r.frames));
  }
}

core::status hub::offer(row_checker& checker, const change& c, std::vector<recipient>& recipients,
                        std::int64_t now,
                        const std::function<const rules::scope*(const auth::claims&)>& scope_for) {
  const bool removed = c.event == "DELETE";
  const nlohmann::json& row = removed ? c.old_record : c.record;
  if (!row.is_object()) return core::ok_v;
  {
    // Subscriptions of one user asking the same of the table see the same row: checked once
    // per change, however many connections and topics hold them. The frame's members sort
    // by name, its topic and type last, so the rest is encoded once too, and every frame
    // queued for it shares that one body (null: the row is not theirs to see).
    using check_key = std::tuple<std::string, const catalog::column*, store::value, bool>;
    using body = std::shared_ptr<const std::string>;
    std::map<check_key, body> bodies;
    auto body_for = [&](const subscription& sub,
                        const change_request& request) -> core::result<body> {
      check_key key{sub.claims.user_id, request.filter ? request.filter->column : nullptr,
                    request.filter ? request.filter->value : store::value{}, request.names_clinic};
      auto [it, fresh] = bodies.try_emplace(std::move(key));
      if (fresh) {
        const rules::scope* s = scope_for(sub.claims);
        if (!s) return body{};
        auto seen = checker.visible_row(request, *s, row);
        if (!seen) return std::move(seen).err();
        if (!*seen) return body{};
        std::string old_record = "null";
        if (removed) {
          old_record = std::move(**seen);
        } else if (c.old_record.is_object()) {
          auto masked = checker.masked_row(*c.table, *s, c.old_record);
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
      }
      return it->second;
    };

    for (auto& r : recipients) {
      for (const auto& sub : *r.subscriptions) {
        // An expired token receives nothing until the client sends a fresh one.
        if (sub.claims.exp <= now) continue;
        for (const auto& request : sub.changes) {
          if (request.table != c.table || !request.wants(c.event)) continue;
          auto seen = body_for(sub, request);
          if (!seen) return std::move(seen).err();
          if (!*seen) continue;
          r.frames.emplace_back(std::move(seen).value(), sub.change_tail);
          break;
        }
      }
    }
  }
  return core::ok_v;
}

}  // namespace veltrano::realtime
