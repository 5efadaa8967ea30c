#pragma once

#include <atomic>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "http/upgrade_handler.h"
#include "realtime/outbox.h"
#include "realtime/row_check.h"
#include "realtime/subscriber.h"
#include "rest/change_sink.h"
#include "rules/scope.h"

namespace veltrano::realtime {

struct hub_options {
  // Per connection: frames and bytes waiting to be written. Past them the client is cut off
  // when it takes nothing for stall_limit, and far past them at once; the dispatcher never
  // waits for it.
  std::size_t max_queued_frames = 256;
  std::size_t max_queued_bytes = 4 * 1024 * 1024;
  std::chrono::milliseconds stall_limit{1000};
  // A connection that sends nothing for this long (it is pinged at half of it) is closed.
  std::chrono::seconds idle_timeout{60};
  // Committed changes waiting for the dispatcher; a writer waits while it is full.
  std::size_t max_pending_changes = 1024;
  // Threads writing the change frames (0: one for every four cores the server may run on, at most
  // four).
  unsigned io_threads = 0;
};

class session_registry;
class ws_session;

// The change-notification hub: accepts WebSocket connections on /realtime/v1/websocket
// (apikey in the query) and offers every committed change it is told about to each
// subscription, in commit-report order, on its own dispatcher thread. A subscriber gets a
// change only when the row rules let its user read the row (for a delete, the old row) and
// its filter matches; columns are masked as in table reads. The dispatcher hands each
// connection its frames without waiting for any: a client that reads slower than the changes
// come fills only its own queue until it is cut off, and every other subscriber goes on
// getting every change in commit order.
class hub final : public http::upgrade_handler, public rest::change_sink {
 public:
  hub(const hub_context& ctx, std::string anon_key, hub_options options = {});
  ~hub() override;
  hub(const hub&) = delete;
  hub& operator=(const hub&) = delete;

  void accept(boost::asio::ip::tcp::socket socket,
              boost::beast::http::request<boost::beast::http::string_body> req,
              std::string client_address) override;
  void on_change(const catalog::table& t, std::string event, nlohmann::json record,
                 nlohmann::json old_record) override;

  // Blocks until every change reported so far has been offered to the subscribers.
  void wait_idle();

 private:
  static void wake_dispatcher(void* self);

  struct change {
    const catalog::table* table;
    std::string event;
    nlohmann::json record;
    nlohmann::json old_record;
    std::string commit_timestamp;
  };

  void run();
  // The live connections of one batch, each with its subscriptions as they stood when the
  // batch began and the frames it is to be sent.
  struct recipient {
    std::shared_ptr<ws_session> session;
    std::shared_ptr<const std::vector<subscription>> subscriptions;
    std::vector<queued_frame> frames;
  };

  // Ends the subscriptions of every session ended since the cutoffs stood at `cutoffs_seen`.
  void end_ended_sessions(std::uint64_t& cutoffs_seen);
  void dispatch(const std::vector<change>& batch);
  // Adds one change to the frames of every recipient's subscription that may see it.
  core::status offer(row_checker& checker, const change& c, std::vector<recipient>& recipients,
                     std::int64_t now,
                     const std::function<const rules::scope*(const auth::claims&)>& scope_for);

  const hub_context ctx_;
  const std::string anon_key_;
  const hub_options options_;
  std::shared_ptr<session_registry> sessions_;

  // The change connections' own event loops, which take them in turn: their frames go out as
  // fast as clients read, never queued behind the table reads of the loop that accepted them.
  // A busy clinic's frames (every change to every open screen) take more than one thread.
  struct io_loop {
    boost::asio::io_context io{1};
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work{
        boost::asio::make_work_guard(io)};
    std::thread thread;
  };
  std::vector<std::unique_ptr<io_loop>> io_loops_;
  std::atomic<std::size_t> next_loop_{0};

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<change> pending_;
  bool busy_ = false;
  bool stopping_ = false;
  std::thread dispatcher_;
};

}  // namespace veltrano::realtime
