#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/error.h"
#include "http/fair_queue.h"

namespace veltrano::http {

// Whether two header names or tokens are the same ignoring ASCII case.
bool iequals(std::string_view a, std::string_view b);

// Header names compare case-insensitively; values are kept as received.
class header_list {
 public:
  void set(std::string name, std::string value);
  void add(std::string name, std::string value);
  std::optional<std::string_view> get(std::string_view name) const;
  const std::vector<std::pair<std::string, std::string>>& all() const { return items_; }

 private:
  std::vector<std::pair<std::string, std::string>> items_;
};

// A request as the handlers see it, independent of the HTTP library.
struct request {
  std::string method;    // "GET", "POST", ...
  std::string path;      // percent-decoded path, no query
  std::string raw_path;  // the path as received, without the query
  std::string query;     // raw query string after '?', not decoded
  header_list headers;
  std::string body;
  std::string client_address;  // the peer's IP address
  // Who its work counts against (router::share_of), set before any handler runs.
  http::share share;
  // When its header was read: a read's budget counts from here, waiting included.
  std::chrono::steady_clock::time_point arrived = std::chrono::steady_clock::now();
  // Set once the client has closed its connection while the request waits or runs for the
  // pool: a read stops, its answer would go nowhere. Null: not watched.
  std::shared_ptr<const std::atomic<bool>> gone;

  // The value of a query parameter, form-decoded ('+' is a space); the first when repeated.
  std::optional<std::string> query_param(std::string_view name) const;
  // The bearer token of the Authorization header, if any.
  std::optional<std::string> bearer_token() const;
};

struct response {
  int status = 200;
  header_list headers;
  std::string body;
  // Static files are sent from disk without copying them into `body`.
  std::optional<std::string> file_path;
  // HEAD requests keep the headers of the GET answer and drop the body.
  // The listener sends the answer no sooner than this after it is ready (a slowed-down
  // sign-in); the connection's event loop serves other connections meanwhile.
  std::chrono::milliseconds hold{0};
  // Answered on an event loop by a handler that found its work too long for one (a large read,
  // or one that must write): the listener runs the request again on the blocking pool, and
  // this answer is never sent.
  bool again_on_pool = false;
  // With again_on_pool: the thread time the request is expected to take there (what reads of
  // its shape lately took), counted against its share.
  std::chrono::microseconds pool_cost{0};
  // Set by a handler that answers once other work is done (a write waiting for the database's
  // writer): the listener calls it with `reply`, to be called once, from any thread, with the
  // function that makes the answer; the answer is then made and sent on the connection's loop.
  using reply_fn = std::function<void(std::function<response()>)>;
  std::function<void(reply_fn)> later;

  static response json(int status, const nlohmann::json& body);
  static response text(int status, std::string body,
                       std::string content_type = "text/plain; charset=utf-8");
  static response no_content(int status = 204);
  // The protocol's error object with the error's status.
  static response from_error(const core::error& e);
};

// Decodes %XX escapes. Fails (nullopt) on a malformed escape or a decoded NUL.
std::optional<std::string> percent_decode(std::string_view in);

// Splits a raw query string into form-decoded (name, value) pairs in order ('+' is a space,
// %2B a plus). Fails on a malformed escape or a decoded NUL.
std::optional<std::vector<std::pair<std::string, std::string>>> parse_query(std::string_view q);

}  // namespace veltrano::http
