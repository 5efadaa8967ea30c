#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "core/result.h"
#include "http/router.h"

namespace veltrano::http {

class upgrade_handler;

// HTTP/1.1 with keep-alive on one event loop per thread. One listener hands accepted
// connections to the loops in turn; a connection stays on its loop from accept to close, so
// a request never changes threads unless its route runs on the blocking pool, whose answer is
// posted back to the connection's loop. `start` binds and listens (an error when the address
// is taken); `run` blocks until SIGINT, SIGTERM or `stop`, then flushes the log.
class server {
 public:
  // `threads` event loops (0: one per hardware thread); `blocking_threads` for the routes
  // placed on the blocking pool (0: a few, by the number of loops).
  server(const router& routes, std::string host, int port, unsigned threads,
         unsigned blocking_threads = 0);
  ~server();
  server(const server&) = delete;
  server& operator=(const server&) = delete;

  // WebSocket upgrades on `path` go to `handler` (the change-notification hub).
  void set_upgrade_handler(std::string path, std::shared_ptr<upgrade_handler> handler);
  // Runs on every loop and pool thread before it serves anything (the thread that calls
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
