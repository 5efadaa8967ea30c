/*
 * Counts connections and topics per address and per user under one mutex, refusing what would pass
 * a limit. A connection's count is taken by open and given back by the destructor of the place it
 * returns, while topics are given back explicitly through remove_topic, with the same place,
 * connection and user as in add_topic.
 */
#include "realtime/channel_quota.h"

namespace veltrano::realtime {

channel_quota::place::place(std::shared_ptr<channel_quota> quota, std::string address)
    : quota_(std::move(quota)), address_(std::move(address)) {}

channel_quota::place::~place() {
  quota_->close(address_);
}

std::unique_ptr<channel_quota::place> channel_quota::open(const std::string& address) {
  {
    std::lock_guard lock(mutex_);
    auto& share = addresses_[address];
    if (share.connections >= limits_.address_connections) return nullptr;
    ++share.connections;
  }
  // Built after the lock is released; the place shares ownership of the quota, so the quota
  // outlives each place.
  return std::make_unique<place>(shared_from_this(), address);
}

void channel_quota::close(const std::string& address) {
  std::lock_guard lock(mutex_);
  auto it = addresses_.find(address);
  if (it == addresses_.end()) return;
  // An entry goes only when both counts are zero, so topics still counted keep it.
  if (--it->second.connections == 0 && it->second.topics == 0) addresses_.erase(it);
}

std::optional<std::string> channel_quota::add_topic(const place& where, const void* conn,
                                                    const std::string& user) {
  std::lock_guard lock(mutex_);
  auto& address = addresses_[where.address()];
  if (address.topics >= limits_.address_subscriptions)
    return "Too many change subscriptions from this address.";
  auto& share = users_[user];
  if (share.topics >= limits_.user_subscriptions)
    return "Too many change subscriptions of this user.";
  // Only a connection new to this user counts against the limit: at 64 of 64, a further topic on
  // one of those 64 still passes.
  if (!share.topics_by_connection.count(conn) &&
      share.topics_by_connection.size() >= limits_.user_connections) {
    return "This user's change subscriptions are open on too many connections.";
  }
  // All limits are checked before any count moves, so a refusal needs no undoing.
  ++address.topics;
  ++share.topics;
  ++share.topics_by_connection[conn];
  return std::nullopt;
}

void channel_quota::remove_topic(const place& where, const void* conn, const std::string& user) {
  std::lock_guard lock(mutex_);
  if (auto it = addresses_.find(where.address()); it != addresses_.end() && it->second.topics > 0)
    --it->second.topics;
  auto it = users_.find(user);
  if (it == users_.end()) return;
  auto& share = it->second;
  auto on_conn = share.topics_by_connection.find(conn);
  // A connection with no topics of this user leaves the user's total untouched, keeping it equal
  // to the sum over connections.
  if (on_conn == share.topics_by_connection.end()) return;
  --share.topics;
  if (--on_conn->second == 0) share.topics_by_connection.erase(on_conn);
  if (share.topics == 0) users_.erase(it);
}

}  // namespace veltrano::realtime
