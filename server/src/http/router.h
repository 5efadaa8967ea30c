#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "http/message.h"

namespace veltrano::http {

using handler = std::function<response(const request&)>;
// Runs before every routed handler (not the fallback); an answer stops the request there.
using guard = std::function<std::optional<response>(const request&)>;
// A route's own quick check before its handler, run on the event loop even for a route placed
// on the blocking pool (a per-address limit): an answer refuses the request before it waits.
using admission = std::function<std::optional<response>(const request&)>;
// Who a request's work counts against on the blocking pool (its clinic and caller).
using share_rule = std::function<share(const request&)>;

// Where the listener runs a route's handler.
enum class placement {
  loop,           // on the connection's event loop: quick work (reads, files, or a write the
                  // handler queues for the database's writer and answers later)
  blocking,       // on the pool for slow calls (password hashing, outbound mail and messages,
                  // reports), so that no event loop waits on them
  reads_on_loop,  // GET and HEAD on the loop; other methods write, and mostly wait for the
                  // database's one writer, so they go to the writers' pool
};

// Where a request runs: on its connection's loop, on the blocking pool, or on the writers'
// pool (many threads that mostly sleep while the database's writer runs their writes, so that
// as many writes as are sent can share one commit).
enum class runs_on { loop, blocking_pool, writers_pool };

// Maps requests to handlers by path prefix, longest prefix first. A route also states the
// largest body it accepts; the listener answers 413 before reading more than that.
class router {
 public:
  static constexpr std::size_t default_body_limit = 1 << 20;

  // `prefix` matches the decoded path exactly or followed by '/'. Every method reaches the
  // handler; it answers 405 itself where a method has no meaning.
  void add(std::string prefix, handler h, std::size_t body_limit = default_body_limit,
           placement where = placement::loop, admission admit = {});
  // Answers every request no route claims (the web client's files).
  void set_fallback(handler h);
  void set_guard(guard g);
  // Without one, every request counts against its client's address.
  void set_share_rule(share_rule s);

  // The body limit for a path, known from the headers alone.
  std::size_t body_limit_for(const std::string& path) const;
  // Where the handler for a request runs; the fallback runs on the loop.
  runs_on where_runs(const request& req) const;
  share share_of(const request& req) const;
  // The guard's and the route's admission's refusal, if any: what the listener runs on the loop
  // before handing a request to a pool.
  std::optional<response> admit(const request& req) const;
  // The handler's answer for a request admit() let through.
  response handle(const request& req) const;
  // admit(), then handle().
  response dispatch(const request& req) const;

 private:
  struct route {
    std::string prefix;
    handler h;
    std::size_t body_limit;
    placement where;
    admission admit;
  };
  const route* find(const std::string& path) const;

  std::vector<route> routes_;
  handler fallback_;
  guard guard_;
  share_rule share_;
};

}  // namespace veltrano::http
