#pragma once

#include <atomic>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "http/upgrade_handler.h"
#include "realtime/channel_quota.h"
#include "realtime/outbox.h"
#include "realtime/row_check.h"
#include "realtime/subscriber.h"
#include "realtime/subscription_index.h"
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
  // Committed changes waiting for the dispatcher. Past them, with more than one clinic's
  // changes among them, the dispatcher is behind: it closes the connections of the user whose
  // subscriptions cost it the most. No writer ever waits for it (every write of every clinic
  // has one writer thread, which reports the changes): past sixteen times this many, a
  // change of a clinic that itself has this many waiting is dropped, and the connections
  // subscribed to its table there are closed so that their screens read again.
  std::size_t max_pending_changes = 1024;
  // What one user and one client address may hold of the channel.
  channel_limits limits;
  // Threads writing the change frames (0: one for every four cores the server may run on, at most
  // four).
  unsigned io_threads = 0;
};

class session_registry;
class ws_session;

// The change-notification hub: accepts WebSocket connections on /realtime/v1/websocket
// (apikey in the query) and offers every committed change it is told about to each
// subscription on its own dispatcher thread, each clinic's changes in commit-report order and
// the clinics' changes taken in turns (a row's changes in order when it moves between
// clinics), so one clinic's flood never holds another's changes back. A subscriber gets a
// change only when the row rules let its user read the row (for a delete, the old row) and
// its filter matches; columns are masked as in table reads. The dispatcher hands each
// connection its frames without waiting for any: a client that reads slower than the changes
// come fills only its own queue until it is cut off, and every other subscriber goes on
// getting every change in that order. A change costs by its clinic: it is offered only to
// the subscriptions filed under its row's clinic (subscription_index), each distinct ask of one
// user checked once.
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
  // Row statements run for subscribers so far, for monitoring the dispatcher's cost.
  std::uint64_t row_checks() const { return row_checks_.load(std::memory_order_relaxed); }

 private:
  static void wake_dispatcher(void* self);

  struct change {
    const catalog::table* table;
    std::string event;
    nlohmann::json record;
    nlohmann::json old_record;
    std::string commit_timestamp;
    std::string share;  // whose share of the waiting changes it holds: its row's clinic
    std::uint64_t seq;  // its place in commit order
    // An update that moved its row from another share: that share's earlier changes of the row
    // must go first.
    std::optional<std::string> moved_from;
  };

  // A connection with subscriptions as the index holds them. The dispatcher's own.
  struct tracked {
    std::weak_ptr<ws_session> key;
    std::shared_ptr<ws_session> session;  // during a batch only
    std::shared_ptr<const std::vector<subscription>> subscriptions;
    // The users of its subscriptions (each by the first subscription of theirs) and the
    // scopes their entries were filed with.
    struct user_scope {
      std::size_t sub;
      std::shared_ptr<const rules::scope> scope;
    };
    std::vector<user_scope> scopes;
    double cost = 0;  // row checks and frames it took of late, halved as changes go by
    std::vector<queued_frame> frames;  // of the batch being offered
    std::uint64_t seen = 0;            // the last batch it was open in
    bool shed = false;                 // closed for its cost: filed nowhere
  };

  void run();
  // Takes up to max_batch waiting changes, one of each share in turn, each share's in commit
  // order: one clinic's backlog delays another's change by at most one batch.
  std::vector<change> take_batch();
  // Ends the subscriptions of every session ended since the cutoffs stood at `cutoffs_seen`.
  void end_ended_sessions(std::uint64_t& cutoffs_seen);
  // A table's changes of one clinic (null: of every clinic) that were dropped.
  struct lost_changes {
    const catalog::table* table;
    std::optional<std::string> clinic;
    bool operator<(const lost_changes& o) const {
      return std::tie(table, clinic) < std::tie(o.table, o.clinic);
    }
  };
  void dispatch(const std::vector<change>& batch, bool behind, const std::set<lost_changes>& lost);
  // Brings the index up to the open connections' subscriptions and their users' scopes.
  void track(store::connection& conn, const std::vector<std::shared_ptr<ws_session>>& live);
  // Closes the connections of the user whose subscriptions cost the most of late, when that
  // user's cost is a large part of all the dispatcher's work.
  void shed_costliest();
  // The table and clinic whose subscribers miss `c` when it is not offered.
  lost_changes lost_of(const change& c) const;
  // Closes the subscribers of lost changes, telling them to read again.
  void shed_lost(const std::set<lost_changes>& lost);
  // Closes a connection filed nowhere from now on, telling the client why.
  void shed(std::uint64_t id, tracked& t, const char* reason);
  // Adds one change to the frames of every subscription that may see it.
  core::status offer(row_checker& checker, const change& c, std::int64_t now);

  const hub_context ctx_;
  const std::string anon_key_;
  const hub_options options_;
  std::shared_ptr<session_registry> sessions_;
  std::shared_ptr<channel_quota> quota_;
  std::atomic<std::uint64_t> row_checks_{0};

  // The dispatcher's own.
  subscription_index index_;
  std::unordered_map<std::uint64_t, tracked> tracked_;
  std::map<std::weak_ptr<ws_session>, std::uint64_t, std::owner_less<>> ids_;
  std::unordered_map<std::string, std::shared_ptr<const rules::scope>> scopes_;  // by user
  std::uint64_t next_id_ = 0;
  std::uint64_t batches_ = 0;
  std::size_t offered_since_halving_ = 0;
  // The costs of every connection and every change's own of late, halved as theirs are.
  double work_ = 0;
  std::vector<const subscription_index::entry*> candidates_;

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
  // The waiting changes by share, each in commit order, and the shares in the order of their
  // turns.
  std::unordered_map<std::string, std::deque<change>> pending_;
  std::deque<std::string> turns_;
  std::size_t pending_count_ = 0;
  std::uint64_t next_seq_ = 0;
  bool behind_ = false;  // more changes waited than may, of more than one clinic
  std::set<lost_changes> lost_;
  bool busy_ = false;
  bool stopping_ = false;
  std::thread dispatcher_;
};

}  // namespace veltrano::realtime
