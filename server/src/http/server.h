#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/result.h"
#include "http/router.h"

namespace veltrano::http {

class upgrade_handler;

// What a connection and the blocking pool allow, each phase of a request on its own clock.
struct server_options {
  // Awaiting the next request's header, keep-alive included.
  std::chrono::milliseconds idle{std::chrono::seconds(60)};
  // A request body or an answer of any size gets this long, and beyond it as long as its size
  // takes at the lowest rate below: a slow link still moves a 48 MB document, one that stalls
  // is let go.
  std::chrono::milliseconds transfer_floor{std::chrono::seconds(30)};
  std::uint64_t lowest_bytes_per_second = 32 * 1024;
  // Requests waiting for or running on the blocking pool; past it a request is answered 503
  // with Retry-After instead of queued. Callers without a clinic (share::clinic false: every
  // address and user of none) together hold at most a quarter of it (an eighth waiting for the
  // blocking pool, an eighth for writes) and run on at most a quarter of the blocking threads
  // (at least one): the clinics always have the rest.
  std::size_t pool_queue = 1024;
  // The blocking pool's share per clinic (router::share_of): at most `group_threads` of its
  // threads at once (0: a quarter of them, at least two and at most all but one), so that the
  // rest are always free for the others, and at most `group_queue` requests waiting; past that its
  // requests are answered 503 with Retry-After at once.
  std::size_t group_threads = 0;
  std::size_t group_queue = 64;
  // How long a request may wait and run, counted from its arrival: one that has waited for the
  // pool this long is answered without running (a read 57014, anything else 503), and one the
  // pool could no longer finish in time (by what its kind lately took) is refused 503.
  std::chrono::milliseconds budget{30'000};
  // The address of the reverse proxy in front of the server: only from it is the client's
  // address taken from X-Forwarded-For. Empty: the TCP peer is the client.
  std::string trusted_proxy;
  // The site's origin when it is reached over HTTPS only ("https://host[:port]"): a request the
  // trusted proxy did not bring over HTTPS is redirected there, or refused. Empty: plain HTTP
  // is served.
  std::string https_origin;
};

// The time a body or answer of `bytes` may take to cross the connection.
std::chrono::milliseconds transfer_time(const server_options& o, std::uint64_t bytes);

// Whether the TCP peer is the trusted proxy, whose forwarded headers alone are believed.
bool from_trusted_proxy(const server_options& o, const std::string& peer);

// The client's address: the TCP peer's, or, when the peer is the trusted proxy, the last
// address it added to X-Forwarded-For (a well-formed IP address only; else the peer's).
std::string client_address(const server_options& o, const std::string& peer,
                           std::string_view forwarded_for);

// True on one of a server's event loop threads, where no handler may wait long.
bool on_event_loop();

// HTTP/1.1 with keep-alive on one event loop per thread. One listener hands accepted
// connections to the loops in turn; a connection stays on its loop from accept to close, so
// a request never changes threads unless it runs on a pool, whose answer is posted back to the
// connection's loop: the blocking pool for slow routes and for reads that lately took long,
// taken in turn per clinic (see fair_queue), the writers' pool for a route's writes. A request
// waiting for or running on the blocking pool whose client closes its connection is dropped
// from the queue, or told so through request::gone. `start` binds and listens (an error when the
// address is taken); `run` blocks until SIGINT, SIGTERM or `stop`, then flushes the log.
class server {
 public:
  // `threads` event loops (0: one per core the process may run on); `blocking_threads` for the
  // routes placed on the blocking pool and the reads handed to it (0: one per loop, 2 to 16).
  server(const router& routes, std::string host, int port, unsigned threads,
         unsigned blocking_threads = 0, server_options options = {});
  ~server();
  server(const server&) = delete;
  server& operator=(const server&) = delete;

  // WebSocket upgrades on `path` go to `handler` (the change-notification hub).
  void set_upgrade_handler(std::string path, std::shared_ptr<upgrade_handler> handler);
  // Runs on every loop and blocking-pool thread before it serves anything (the thread that calls
  // `run` included): per-thread set-up such as a database connection of its own. The argument
  // is true on an event loop's thread, which alone runs what its loop runs.
  void on_thread_start(std::function<void(bool event_loop)> fn);
  // On one of this server's event loop threads: runs fn on that thread once `delay` has passed
  // (never, if the server stops first) and answers true. Elsewhere answers false.
  bool later_on_this_loop(std::chrono::milliseconds delay, std::function<void()> fn);

  core::status start();
  // The port actually bound (useful with port 0).
  int port() const;
  void run();
  // Safe from any thread.
  void stop();

 private:
  struct impl;
  std::unique_ptr<impl> impl_;
};

}  // namespace veltrano::http
