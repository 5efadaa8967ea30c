#pragma once

#include <memory>
#include <string>

#include "core/result.h"
#include "http/router.h"

namespace veltrano::http {

class upgrade_handler;

// HTTP/1.1 with keep-alive on a fixed pool of threads. `start` binds and listens (an error
// when the address is taken); `run` blocks until SIGINT, SIGTERM or `stop`.
class server {
 public:
  server(const router& routes, std::string host, int port, unsigned threads);
  ~server();
  server(const server&) = delete;
  server& operator=(const server&) = delete;

  // WebSocket upgrades on `path` go to `handler` (the change-notification hub).
  void set_upgrade_handler(std::string path, std::shared_ptr<upgrade_handler> handler);

  core::status start();
  // The port actually bound (useful with port 0).
  int port() const;
  void run();
  void stop();

 private:
  struct impl;
  std::unique_ptr<impl> impl_;
};

}  // namespace veltrano::http
