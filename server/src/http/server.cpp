#include "http/server.h"

#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket/rfc6455.hpp>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <thread>
#include <vector>

#include "core/log.h"
#include "core/thread_name.h"
#include "core/usable_cores.h"
#include "core/work_owner.h"
#include "http/blocking_pool.h"
#include "http/compression.h"
#include "http/loop_mailbox.h"
#include "http/security_headers.h"
#include "http/upgrade_handler.h"
#include "http/write_places.h"

namespace veltrano::http {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = beast::http;
using tcp = asio::ip::tcp;

namespace {

// Sockets, streams and timers bound to one loop's concrete executor: no type-erased executor
// is copied or dispatched through on every read and write.
using loop_executor = asio::io_context::executor_type;
using loop_socket = asio::basic_stream_socket<tcp, loop_executor>;
using loop_stream = beast::basic_stream<tcp, loop_executor, beast::unlimited_rate_policy>;
using loop_timer =
    asio::basic_waitable_timer<std::chrono::steady_clock,
                               asio::wait_traits<std::chrono::steady_clock>, loop_executor>;

constexpr std::size_t kHeaderLimit = 16 * 1024;
// An X-Forwarded-For longer than this is no proxy's.
constexpr std::size_t kForwardedLimit = 1024;
// What a request for the pool is taken to cost when nothing better is known: enough to count
// against its clinic's share of the threads (sign-in hashing, a procedure, a mail).
constexpr std::chrono::microseconds kUsualPoolCost{20'000};
// The part of the pool all callers without a clinic share (1 / this): of its threads, and of
// the requests waiting for it, half of that part for the blocking pool and half for writes.
constexpr std::size_t kAddressPart = 4;

// The requests of callers without a clinic that may wait for the blocking pool, and as many
// again for writes and later answers.
std::size_t address_places(const server_options& o) {
  return std::max<std::size_t>(1, o.pool_queue / kAddressPart / 2);
}

// The writes and later answers one clinic may have waiting: a quarter of the pool's bound.
std::size_t clinic_write_places(const server_options& o) {
  return std::max<std::size_t>(1, o.pool_queue / kAddressPart);
}

// And all clinics together: the pool's bound but the part of callers without a clinic.
std::size_t all_clinic_write_places(const server_options& o) {
  return std::max<std::size_t>(1, o.pool_queue - o.pool_queue / kAddressPart);
}

struct upgrade_routes {
  std::map<std::string, std::shared_ptr<upgrade_handler>> by_path;
};

// What every connection shares: the routes, where slow handlers run and how many wait there.
struct listener_context {
  const router& routes;
  const upgrade_routes& upgrades;
  blocking_pool& blocking;
  asio::io_context& writes;
  const server_options& options;
  std::atomic<std::size_t>& pool_load;
  // Of pool_load, the writes and later answers of callers without a clinic.
  std::atomic<std::size_t>& address_load;
  // And each clinic's.
  write_places& clinic_writes;
};

std::string_view sv(beast::string_view s) {
  return {s.data(), s.size()};
}

std::string_view path_of(beast::string_view target) {
  std::string_view t = sv(target);
  return t.substr(0, t.find('?'));
}

// The answer `make` gives (a handler's, or one it left for later), compressed when the client
// accepts it; what it throws becomes an internal error. Runs on the connection's loop or a pool.
response make_answer(const request& req, const std::function<response()>& make) {
  response res;
  core::work_owner_scope owner(req.share.group);
  try {
    res = make();
  } catch (const std::exception& e) {
    res = response::from_error(core::internal(std::string("unhandled exception: ") + e.what()));
  }
  if (!res.later) compress_answer(req, res);
  return res;
}

response respond(const router& routes, const request& req) {
  return make_answer(req, [&] { return routes.dispatch(req); });
}

// For a request admitted on its loop (router::admit) before it went to the blocking pool.
response respond_admitted(const router& routes, const request& req) {
  return make_answer(req, [&] { return routes.handle(req); });
}

// The handlers a connection's loop runs that do real work (a read of the database), one per
// turn of the loop: each waits in line here and runs from the loop's own queue, so that a
// request's header, an answer back from a pool or a change frame waits for at most one of them,
// not for every read the loop has been handed.
class loop_turns {
 public:
  explicit loop_turns(asio::io_context& ioc) : ioc_(ioc) {}

  void add(std::function<void()> fn) {
    waiting_.push_back(std::move(fn));
    if (!scheduled_) schedule();
  }

 private:
  void schedule() {
    scheduled_ = true;
    asio::post(ioc_, [this] {
      auto fn = std::move(waiting_.front());
      waiting_.pop_front();
      fn();
      if (waiting_.empty())
        scheduled_ = false;
      else
        schedule();
    });
  }

  asio::io_context& ioc_;
  std::deque<std::function<void()>> waiting_;
  bool scheduled_ = false;
};

// An event loop, kept alive while idle until the server stops. A connection's loop is run
// by one thread (which lets Asio skip waking others); the blocking pool's by several.
struct event_loop {
  explicit event_loop(int concurrency) : ioc(concurrency) {}
  asio::io_context ioc;
  asio::executor_work_guard<asio::io_context::executor_type> work{ioc.get_executor()};
  // After the context: what waits here holds sockets of it.
  loop_turns turns{ioc};
  loop_mailbox mail{ioc};
};

// The event loop the calling thread runs, if it runs one.
thread_local event_loop* this_threads_loop = nullptr;

// One connection: reads requests one after another, answers each, keeps the connection
// open while both sides want keep-alive. Every step runs on the loop that owns the socket.
class http_session : public std::enable_shared_from_this<http_session> {
 public:
  http_session(loop_socket socket, const listener_context& ctx)
      : stream_(std::move(socket)), ctx_(ctx) {
    beast::error_code ec;
    // Answers go out in one write each; Nagle's delay would only hold them back.
    stream_.socket().set_option(tcp::no_delay(true), ec);
    auto ep = stream_.socket().remote_endpoint(ec);
    if (!ec) peer_address_ = ep.address().to_string();
  }

  void start() {
    asio::dispatch(stream_.get_executor(),
                   beast::bind_front_handler(&http_session::do_read, shared_from_this()));
  }

 private:
  void do_read() {
    parser_.emplace();
    parser_->header_limit(kHeaderLimit);
    // The route's own limit is applied once the path is known (on_header). Not boost::none:
    // Boost 1.74 compares a Content-Length against an empty limit as "over the limit".
    parser_->body_limit(std::numeric_limits<std::uint64_t>::max());
    stream_.expires_after(ctx_.options.idle);
    bhttp::async_read_header(
        stream_, buffer_, *parser_,
        beast::bind_front_handler(&http_session::on_header, shared_from_this()));
  }

  void on_header(beast::error_code ec, std::size_t) {
    if (ec == bhttp::error::end_of_stream || ec == beast::error::timeout ||
        ec == asio::error::connection_reset || ec == asio::error::eof) {
      return close();
    }
    if (ec == bhttp::error::header_limit) return refuse(431, "Request header fields too large.");
    if (ec == bhttp::error::body_limit) return refuse(413, "Request body too large.");
    if (ec) return refuse(400, "Malformed request.");

    started_ = std::chrono::steady_clock::now();
    auto& req = parser_->get();
    std::size_t limit = ctx_.routes.body_limit_for(std::string(path_of(req.target())));
    if (auto len = parser_->content_length(); len && *len > limit) {
      return refuse(413, "Request body too large.");
    }
    parser_->body_limit(limit);
    // A body that came with the header (or none at all) is parsed here and now: an async read
    // would only wait for the loop's next turn to find it.
    beast::error_code parsed;
    while (!parser_->is_done() && buffer_.size() > 0) {
      const std::size_t used = parser_->put(buffer_.data(), parsed);
      buffer_.consume(used);
      if (parsed == bhttp::error::need_more) {
        parsed = {};
        break;
      }
      if (parsed || used == 0) break;
    }
    if (parsed || parser_->is_done()) return on_read(parsed, 0);
    // The body's own time, whenever in the keep-alive it begins; without a length (chunked),
    // as long as the largest body the route takes.
    stream_.expires_after(transfer_time(ctx_.options, parser_->content_length().value_or(limit)));
    bhttp::async_read(stream_, buffer_, *parser_,
                      beast::bind_front_handler(&http_session::on_read, shared_from_this()));
  }

  void on_read(beast::error_code ec, std::size_t) {
    // A body that stalled past its deadline: the stream has closed the socket already.
    if (ec == beast::error::timeout) return close();
    if (ec == bhttp::error::body_limit) return refuse(413, "Request body too large.");
    if (ec) return refuse(400, "Malformed request.");
    auto req = parser_->release();
    parser_.reset();
    // The handler's time is bounded by what it does (a read's budget, the pool's queue), not by
    // the connection; the answer gets its own deadline.
    stream_.expires_never();
    const auto forwarded = req.find("x-forwarded-for");
    client_address_ =
        client_address(ctx_.options, peer_address_,
                       forwarded == req.end() ? std::string_view() : sv(forwarded->value()));
    const auto proto = req.find("x-forwarded-proto");
    over_https_ = arrived_over_https(from_trusted_proxy(ctx_.options, peer_address_),
                                     proto == req.end() ? std::string_view() : sv(proto->value()));

    // An upgrade that may not be served over plain HTTP is answered as any other request.
    if (beast::websocket::is_upgrade(req) && (over_https_ || ctx_.options.https_origin.empty())) {
      auto it = ctx_.upgrades.by_path.find(std::string(path_of(req.target())));
      if (it != ctx_.upgrades.by_path.end()) {
        it->second->accept(tcp::socket(stream_.release_socket()), std::move(req), client_address_);
        return;
      }
    }
    answer(std::move(req));
  }

  void answer(bhttp::request<bhttp::string_body>&& breq) {
    request req;
    req.method = std::string(breq.method_string());
    std::string_view target = sv(breq.target());
    auto q = target.find('?');
    req.raw_path = std::string(target.substr(0, q));
    if (q != std::string_view::npos) req.query = std::string(target.substr(q + 1));
    auto decoded = percent_decode(req.raw_path);
    req.client_address = client_address_;
    keep_alive_ = breq.keep_alive();
    version_ = breq.version();
    log_method_ = req.method;
    log_path_ = req.raw_path;
    if (!decoded || decoded->empty() || decoded->front() != '/') {
      keep_alive_ = false;
      send(response::from_error(core::bad_request("Malformed request path.")));
      return;
    }
    if (auto plain = plain_http_answer(ctx_.options.https_origin, over_https_, req.method, target))
      return send(std::move(*plain));
    req.path = std::move(*decoded);
    for (const auto& field : breq) {
      req.headers.add(std::string(field.name_string()), std::string(field.value()));
    }
    req.body = std::move(breq.body());
    req.arrived = started_;
    req.share = ctx_.routes.share_of(req);

    if (const runs_on where = ctx_.routes.where_runs(req); where != runs_on::loop) {
      if (where == runs_on::writers_pool) return on_writers_pool(std::move(req));
      // What the route refuses on its own (a limit) is answered here, before any wait.
      if (auto refused = ctx_.routes.admit(req))
        return send(make_answer(req, [&] { return std::move(*refused); }));
      const auto cost = req.share.cost.count() > 0 ? req.share.cost : kUsualPoolCost;
      return on_pool(std::move(req), cost);
    }
    this_threads_loop->turns.add([self = shared_from_this(), req = std::move(req)]() mutable {
      response res = respond(self->ctx_.routes, req);
      if (res.again_on_pool)
        return self->on_pool(std::move(req),
                             res.pool_cost.count() > 0 ? res.pool_cost : kUsualPoolCost);
      if (res.later) return self->answer_later(std::move(req), std::move(res.later));
      self->send(std::move(res));
    });
  }

  // A handler's answer that waits for other work (a write for the database's writer): counted
  // against the pool's bound like a write on the pool, and made and sent on this loop.
  void answer_later(request req, std::function<void(response::reply_fn)> later) {
    if (!take_pool_place(req.share, true)) return;
    req.body.clear();
    core::work_owner_scope owner(req.share.group);
    // Called where the answer is ready (for a write, the writer's thread): it reaches this loop
    // through the mailbox.
    auto reply = [self = shared_from_this(), req = std::make_shared<const request>(std::move(req)),
                  &mail = this_threads_loop->mail](std::function<response()> make) {
      self->give_pool_place(req->share, true);
      mail.send([self, req, make = std::move(make)] {
        response res = make_answer(*req, make);
        self->send(std::move(res));
      });
    };
    later(std::move(reply));
  }

  static response busy() {
    response busy =
        response::from_error(core::error{503, "503", "The server is busy. Try again in a moment."});
    busy.headers.set("Retry-After", "1");
    return busy;
  }

  // False, with a 503 sent, when the pool's bound is reached, or, for a request `counted` here
  // (not by the blocking pool's own queue), its clinic's part of it or that of all callers
  // without a clinic: no clinic's burst takes the places the others need.
  bool take_pool_place(const share& who, bool counted) {
    const bool by_address = counted && !who.clinic;
    if (by_address && ctx_.address_load.fetch_add(1) >= address_places(ctx_.options)) {
      ctx_.address_load.fetch_sub(1);
      send(busy());
      return false;
    }
    if (counted && who.clinic && !ctx_.clinic_writes.take(who.group)) {
      send(busy());
      return false;
    }
    if (ctx_.pool_load.fetch_add(1) >= ctx_.options.pool_queue) {
      give_pool_place(who, counted);
      send(busy());
      return false;
    }
    return true;
  }

  void give_pool_place(const share& who, bool counted) {
    ctx_.pool_load.fetch_sub(1);
    if (counted && !who.clinic) ctx_.address_load.fetch_sub(1);
    if (counted && who.clinic) ctx_.clinic_writes.give(who.group);
  }

  // Runs a write on the writers' pool and sends its answer from this loop; past the pool's
  // bound it is answered at once instead of queued behind every clinic's writes.
  void on_writers_pool(request req) {
    if (!take_pool_place(req.share, true)) return;
    asio::post(ctx_.writes, [self = shared_from_this(), req = std::move(req),
                             &mail = this_threads_loop->mail]() mutable {
      response res = respond(self->ctx_.routes, req);
      self->give_pool_place(req.share, true);
      self->answer_from_pool(mail, std::move(req), std::move(res));
    });
  }

  // Nothing but the watch waits on the socket while the pool has the request.
  void stop_watching() {
    if (!watched_) return;
    watched_.reset();
    beast::error_code ignored;
    stream_.socket().cancel(ignored);
  }

  void answer_from_pool(loop_mailbox& mail, request req, response res) {
    mail.send([self = shared_from_this(), req = std::move(req), res = std::move(res)]() mutable {
      self->stop_watching();
      if (req.gone && req.gone->load()) return self->close();
      if (res.later) return self->answer_later(std::move(req), std::move(res.later));
      self->send(std::move(res));
    });
  }

  // Queues the request for the blocking pool under its share and sends its answer from this
  // loop. Past its share's bound it is answered 503 at once; by the time a thread takes it, one
  // that has waited out its budget is answered without running, and one that its expected
  // `cost` would take past the budget is refused. A caller without a clinic's may be dropped
  // while it waits, to make room for another address's (fair_queue), and is answered 503.
  void on_pool(request req, std::chrono::microseconds cost) {
    // Callers without a clinic are counted by the pool's own queue, which drops from the
    // address holding the most.
    if (!take_pool_place(req.share, false)) return;
    auto gone = std::make_shared<std::atomic<bool>>(false);
    req.gone = gone;
    const share who = req.share;
    auto queued = ctx_.blocking.submit(
        who, cost,
        [self = shared_from_this(), req = std::move(req), cost,
         &mail = this_threads_loop->mail]() mutable {
          const auto now = std::chrono::steady_clock::now();
          const auto deadline = req.arrived + self->ctx_.options.budget;
          response res;
          if (req.gone && req.gone->load()) {
            // Its client has gone: nothing is run or sent.
          } else if (now >= deadline) {
            const bool read = req.method == "GET" || req.method == "HEAD";
            res = read ? response::from_error(core::error{
                             503, "57014",
                             "The read waited longer than the server allows. Try again in a "
                             "moment."})
                       : busy();
          } else if (now + cost > deadline) {
            res = busy();
          } else {
            res = respond_admitted(self->ctx_.routes, req);
          }
          self->ctx_.pool_load.fetch_sub(1);
          self->answer_from_pool(mail, std::move(req), std::move(res));
        },
        [self = shared_from_this(), &mail = this_threads_loop->mail] {
          self->ctx_.pool_load.fetch_sub(1);
          mail.send([self] {
            self->stop_watching();
            self->send(busy());
          });
        });
    if (!queued) {
      ctx_.pool_load.fetch_sub(1);
      return send(busy());
    }
    watch_for_close(std::move(gone), *queued);
  }

  // While a request waits for or runs on the pool nothing reads the connection: a wait for it
  // to become readable tells when the client closes it. Bytes that arrive instead (a pipelined
  // request) end the watch; they are read once the answer has gone.
  void watch_for_close(std::shared_ptr<std::atomic<bool>> gone, fair_queue::job_id job) {
    watched_ = gone;
    stream_.socket().async_wait(
        tcp::socket::wait_read,
        [self = shared_from_this(), gone = std::move(gone), job](beast::error_code ec) mutable {
          if (ec || self->watched_ != gone) return;
          char byte = 0;
          const auto n =
              ::recv(self->stream_.socket().native_handle(), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
          if (n > 0) return;
          if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            return self->watch_for_close(std::move(gone), job);
          gone->store(true);
          self->watched_.reset();
          // Still queued: it never runs, and nothing is sent.
          if (self->ctx_.blocking.cancel(job)) {
            self->ctx_.pool_load.fetch_sub(1);
            self->keep_alive_ = false;
            self->close();
          }
        });
  }

  void send(response res) {
    add_security_headers(res.headers, over_https_);
    if (res.hold.count() > 0) {
      // A timer rather than a sleep: the loop goes on serving its other connections.
      auto timer = std::make_shared<loop_timer>(stream_.get_executor(), res.hold);
      res.hold = std::chrono::milliseconds(0);
      timer->async_wait([self = shared_from_this(), timer, res = std::move(res)](
                            beast::error_code) mutable { self->send(std::move(res)); });
      return;
    }
    const bool head = log_method_ == "HEAD";
    std::size_t bytes = 0;
    auto log = [&] {
      auto ms =
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started_)
              .count();
      // The path only: query strings and headers carry tokens.
      const std::string_view path = log_path_.empty() ? std::string_view("-") : log_path_;
      // "METHOD path status bytes 1.5ms", kept from line to line for its capacity.
      thread_local std::string line;
      line.assign(log_method_).push_back(' ');
      line.append(path).push_back(' ');
      const auto number = [&](auto v, auto... how) {
        char buf[64];
        auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, how...);
        line.append(ec == std::errc() ? std::string_view(buf, end) : std::string_view("?"));
      };
      number(res.status);
      line.push_back(' ');
      number(bytes);
      line.push_back(' ');
      number(ms, std::chars_format::fixed, 1);
      line.append("ms");
      core::log_request(line);
    };

    if (res.file_path) {
      bhttp::response<bhttp::file_body> out{static_cast<bhttp::status>(res.status), version_};
      beast::error_code ec;
      out.body().open(res.file_path->c_str(), beast::file_mode::scan, ec);
      if (ec) {
        res = response::from_error(core::not_found());
      } else {
        for (const auto& [n, v] : res.headers.all()) out.set(n, v);
        out.keep_alive(keep_alive_);
        out.prepare_payload();
        bytes = head ? 0 : out.body().size();
        log();
        stream_.expires_after(transfer_time(ctx_.options, bytes));
        if (head) {
          auto hdr = std::make_shared<bhttp::response<bhttp::empty_body>>(out.result(), version_);
          for (const auto& f : out) hdr->set(f.name_string(), f.value());
          hdr->keep_alive(keep_alive_);
          hdr->content_length(out.body().size());
          return write(hdr);
        }
        return write(std::make_shared<decltype(out)>(std::move(out)));
      }
    }

    bytes = head ? 0 : res.body.size();
    log();
    stream_.expires_after(transfer_time(ctx_.options, bytes));
    write_text(res, head);
  }

  // An answer held in memory, written in one gather write: the status line and headers built
  // here, then the body as it is.
  void write_text(response& res, bool head) {
    head_.clear();
    head_ += version_ == 10 ? "HTTP/1.0 " : "HTTP/1.1 ";
    head_ += std::to_string(res.status);
    head_.push_back(' ');
    const auto reason = bhttp::obsolete_reason(static_cast<bhttp::status>(res.status));
    head_.append(reason.data(), reason.size());
    head_ += "\r\n";
    for (const auto& [n, v] : res.headers.all()) {
      // A line break in a header would start a header, or a body, of its own.
      if (n.find_first_of("\r\n:") != std::string::npos ||
          v.find_first_of("\r\n") != std::string::npos) {
        core::log_error("dropped a header with a line break: " + n.substr(0, 64));
        continue;
      }
      head_ += n;
      head_ += ": ";
      head_ += v;
      head_ += "\r\n";
    }
    // Answers that never carry a body say nothing of its length.
    if (res.status != 204 && res.status != 304 && res.status >= 200) {
      head_ += "Content-Length: ";
      head_ += std::to_string(res.body.size());
      head_ += "\r\n";
    }
    if (version_ == 10 && keep_alive_) head_ += "Connection: keep-alive\r\n";
    if (version_ != 10 && !keep_alive_) head_ += "Connection: close\r\n";
    head_ += "\r\n";
    body_ = head ? std::string() : std::move(res.body);
    const std::array<asio::const_buffer, 2> out{asio::buffer(head_), asio::buffer(body_)};
    asio::async_write(stream_, out, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      self->on_write(ec);
    });
  }

  // A file answer (its body streamed from disk) or its HEAD.
  template <class Message>
  void write(std::shared_ptr<Message> msg) {
    bhttp::async_write(stream_, *msg,
                       [self = shared_from_this(), msg](beast::error_code ec, std::size_t) {
                         self->on_write(ec);
                       });
  }

  void on_write(beast::error_code ec) {
    // An idle connection holds no answer (a day's appointments run to a hundred kilobytes).
    std::string().swap(body_);
    if (ec) return fail(ec, "write");
    if (!keep_alive_) return close();
    do_read();
  }

  // Answers a request that could not be read, then closes: its framing is unknown.
  void refuse(int status, std::string message) {
    started_ = std::chrono::steady_clock::now();
    const bool known = parser_ && parser_->is_header_done();
    log_method_ = known ? std::string(parser_->get().method_string()) : std::string("-");
    log_path_ = known ? std::string(path_of(parser_->get().target())) : std::string();
    parser_.reset();
    keep_alive_ = false;
    version_ = 11;
    send(response::json(status,
                        core::error{status, std::to_string(status), std::move(message)}.to_json()));
  }

  void fail(beast::error_code ec, const char* what) {
    if (ec != asio::error::operation_aborted && ec != beast::error::timeout) {
      core::log_error(std::string("connection ") + what + ": " + ec.message());
    }
    close();
  }

  void close() {
    beast::error_code ec;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
  }

  loop_stream stream_;
  beast::flat_buffer buffer_;
  std::optional<bhttp::request_parser<bhttp::string_body>> parser_;
  const listener_context& ctx_;
  std::string peer_address_;
  // The client's, as the request being answered gives it.
  std::string client_address_;
  std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
  // The request being answered, as the answer and its log line need it.
  std::string log_method_;
  std::string log_path_;
  // The answer being written, kept until the write completes; the head's room is kept for the
  // next one.
  std::string head_;
  std::string body_;
  bool keep_alive_ = false;
  // Whether the request being answered came over HTTPS (through the trusted proxy).
  bool over_https_ = false;
  unsigned version_ = 11;
  // The request on the pool whose connection is being watched for a close.
  std::shared_ptr<std::atomic<bool>> watched_;
};

}  // namespace

std::chrono::milliseconds transfer_time(const server_options& o, std::uint64_t bytes) {
  const std::uint64_t rate = std::max<std::uint64_t>(1, o.lowest_bytes_per_second);
  // Far above any body a route takes, and far from overflowing.
  const std::uint64_t sized = std::min<std::uint64_t>(bytes, std::uint64_t{1} << 40);
  return o.transfer_floor + std::chrono::milliseconds(sized * 1000 / rate);
}

bool from_trusted_proxy(const server_options& o, const std::string& peer) {
  return !o.trusted_proxy.empty() && peer == o.trusted_proxy;
}

std::string client_address(const server_options& o, const std::string& peer,
                           std::string_view forwarded_for) {
  if (!from_trusted_proxy(o, peer) || forwarded_for.empty() ||
      forwarded_for.size() > kForwardedLimit) {
    return peer;
  }
  // The proxy appends the address it saw; what comes before it the client may have written.
  std::string_view last = forwarded_for.substr(forwarded_for.rfind(',') + 1);
  while (!last.empty() && (last.front() == ' ' || last.front() == '\t')) last.remove_prefix(1);
  while (!last.empty() && (last.back() == ' ' || last.back() == '\t')) last.remove_suffix(1);
  beast::error_code ec;
  auto address = asio::ip::make_address(std::string(last), ec);
  return ec ? peer : address.to_string();
}

bool on_event_loop() {
  return this_threads_loop != nullptr;
}

struct server::impl {
  const router& routes;
  std::string host;
  int port;
  unsigned thread_count;
  unsigned blocking_count;
  // As many as a group commit takes (the database's own bound), so the writers' pool never
  // makes a write wait for a thread while its group is still open.
  static constexpr unsigned writes_count = 64;
  server_options options;
  std::atomic<std::size_t> pool_load{0};
  std::atomic<std::size_t> address_load{0};
  write_places clinic_writes;
  upgrade_routes upgrades;
  std::function<void(bool)> thread_start;
  std::unique_ptr<blocking_pool> blocking;
  std::unique_ptr<event_loop> writes;
  listener_context context;
  std::vector<std::unique_ptr<event_loop>> loops;
  std::optional<tcp::acceptor> acceptor;
  std::optional<asio::signal_set> signals;
  std::size_t next_loop = 0;

  impl(const router& r, std::string h, int p, unsigned t, unsigned b, server_options o)
      : routes(r),
        host(std::move(h)),
        port(p),
        thread_count(t ? t : core::usable_cores()),
        blocking_count(b ? b : std::clamp(thread_count, 2u, 16u)),
        options(std::move(o)),
        clinic_writes(clinic_write_places(options), all_clinic_write_places(options)),
        blocking(std::make_unique<blocking_pool>(share_limits(options, blocking_count))),
        writes(std::make_unique<event_loop>(static_cast<int>(writes_count))),
        context{routes,  upgrades,  *blocking,    writes->ioc,
                options, pool_load, address_load, clinic_writes} {
    for (unsigned i = 0; i < thread_count; ++i) loops.push_back(std::make_unique<event_loop>(1));
    acceptor.emplace(loops.front()->ioc);
    signals.emplace(loops.front()->ioc, SIGINT, SIGTERM);
  }

  // A quarter of the pool per clinic, but two threads at least and always one fewer than the
  // pool: three clinics' slow work at once still leaves threads for every other clinic, one
  // clinic's never takes the whole pool, and a clinic's own busy day on a small machine still
  // runs its costly reads two at a time.
  static fair_queue::limits share_limits(const server_options& o, unsigned threads) {
    fair_queue::limits l;
    l.group_threads = o.group_threads
                          ? o.group_threads
                          : std::clamp(threads / 4, std::max(1u, std::min(2u, threads - 1)),
                                       std::max(1u, threads - 1));
    l.group_queue = o.group_queue;
    l.longest_wait = o.budget;
    l.address_threads = std::max<std::size_t>(1, threads / kAddressPart);
    l.address_queue = address_places(o);
    return l;
  }

  ~impl() {
    // Work still queued on the pool and the listener's pending accept hold sockets of the
    // loops: they go first.
    blocking.reset();
    writes.reset();
    acceptor.reset();
    signals.reset();
    loops.clear();
  }

  void do_accept() {
    // Accepted straight onto the next loop in turn, which owns the connection from here on.
    auto& target = loops[next_loop]->ioc;
    next_loop = (next_loop + 1) % loops.size();
    acceptor->async_accept(target, [this](beast::error_code ec, loop_socket socket) {
      if (ec) {
        if (ec == asio::error::operation_aborted) return;
        core::log_error("accept: " + ec.message());
      } else {
        std::make_shared<http_session>(std::move(socket), context)->start();
      }
      do_accept();
    });
  }

  void serve(event_loop& loop, bool event_loop) {
    if (event_loop) this_threads_loop = &loop;
    if (thread_start) thread_start(event_loop);
    loop.ioc.run();
    this_threads_loop = nullptr;
  }

  bool runs_on_this_thread() const {
    return std::any_of(loops.begin(), loops.end(),
                       [](const auto& l) { return l.get() == this_threads_loop; });
  }
};

server::server(const router& routes, std::string host, int port, unsigned threads,
               unsigned blocking_threads, server_options options)
    : impl_(std::make_unique<impl>(routes, std::move(host), port, threads, blocking_threads,
                                   std::move(options))) {}

server::~server() = default;

void server::set_upgrade_handler(std::string path, std::shared_ptr<upgrade_handler> handler) {
  impl_->upgrades.by_path[std::move(path)] = std::move(handler);
}

void server::on_thread_start(std::function<void(bool)> fn) {
  impl_->thread_start = std::move(fn);
}

bool server::later_on_this_loop(std::chrono::milliseconds delay, std::function<void()> fn) {
  if (!impl_->runs_on_this_thread()) return false;
  auto timer = std::make_shared<loop_timer>(this_threads_loop->ioc.get_executor(), delay);
  timer->async_wait([timer, fn = std::move(fn)](beast::error_code ec) {
    if (!ec) fn();
  });
  return true;
}

core::status server::start() {
  beast::error_code ec;
  auto address = asio::ip::make_address(impl_->host, ec);
  if (ec) return core::error{2, "listen", "invalid --host " + impl_->host};
  if (auto& proxy = impl_->options.trusted_proxy; !proxy.empty()) {
    // Compared with peers' addresses as Asio writes them.
    auto parsed = asio::ip::make_address(proxy, ec);
    if (ec) return core::error{2, "listen", "invalid --trusted-proxy " + proxy};
    proxy = parsed.to_string();
  }
  tcp::endpoint ep{address, static_cast<unsigned short>(impl_->port)};
  auto& a = *impl_->acceptor;
  a.open(ep.protocol(), ec);
  if (!ec) a.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) a.bind(ep, ec);
  if (!ec) a.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    return core::error{2, "listen",
                       "cannot listen on " + impl_->host + ":" + std::to_string(impl_->port) +
                           ": " + ec.message()};
  }
  impl_->do_accept();
  impl_->signals->async_wait([this](beast::error_code ec, int) {
    if (!ec) stop();
  });
  return core::ok_v;
}

int server::port() const {
  beast::error_code ec;
  auto ep = impl_->acceptor->local_endpoint(ec);
  return ec ? impl_->port : ep.port();
}

void server::run() {
  std::vector<std::thread> threads;
  for (unsigned i = 0; i < impl_->blocking_count; ++i) {
    threads.emplace_back([this] {
      core::name_this_thread("vt-pool");
      if (impl_->thread_start) impl_->thread_start(false);
      impl_->blocking->serve();
    });
  }
  // No per-thread set-up: these threads read through the database's shared readers, if at all.
  for (unsigned i = 0; i < impl::writes_count; ++i) {
    threads.emplace_back([this] {
      core::name_this_thread("vt-write-pool");
      impl_->writes->ioc.run();
    });
  }
  for (std::size_t i = 1; i < impl_->loops.size(); ++i) {
    threads.emplace_back([this, i] {
      core::name_this_thread("vt-loop");
      impl_->serve(*impl_->loops[i], true);
    });
  }
  // The calling thread keeps its name: it is the process's, as `ps` and `pkill` see it.
  impl_->serve(*impl_->loops.front(), true);
  for (auto& t : threads) t.join();
  core::flush_log();
}

void server::stop() {
  asio::post(impl_->loops.front()->ioc, [this] {
    beast::error_code ec;
    impl_->acceptor->close(ec);
    impl_->signals->cancel(ec);
    for (auto& loop : impl_->loops) {
      loop->work.reset();
      loop->ioc.stop();
    }
    impl_->blocking->stop();
    impl_->writes->work.reset();
    impl_->writes->ioc.stop();
  });
}

}  // namespace veltrano::http
