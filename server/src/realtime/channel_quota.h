#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace veltrano::realtime {

// How much of the change channel one user and one client address may hold. A clinic's
// screens use one connection a browser tab and a few topics on it; these sit far above that
// (a front desk of forty devices behind one address included), and bound what one caller's
// connections and subscriptions cost every change.
struct channel_limits {
  std::size_t address_connections = 256;
  std::size_t address_subscriptions = 2048;
  std::size_t user_connections = 64;
  std::size_t user_subscriptions = 512;
};

// The change connections and subscriptions held by each user and address. Thread-safe: the
// connections' loops take and give back their shares.
class channel_quota : public std::enable_shared_from_this<channel_quota> {
 public:
  // One connection's place in its address's share, given back when it is destroyed.
  class place {
   public:
    place(std::shared_ptr<channel_quota> quota, std::string address);
    ~place();
    place(const place&) = delete;
    place& operator=(const place&) = delete;
    const std::string& address() const { return address_; }
    channel_quota& quota() const { return *quota_; }

   private:
    std::shared_ptr<channel_quota> quota_;
    std::string address_;
  };

  explicit channel_quota(channel_limits limits) : limits_(limits) {}

  // A place for a new connection from `address`, or null when the address holds its bound.
  std::unique_ptr<place> open(const std::string& address);
  // One more topic of `user` on the connection `conn` of `where`: the refusal's message, or
  // nullopt when it is taken.
  std::optional<std::string> add_topic(const place& where, const void* conn,
                                       const std::string& user);
  void remove_topic(const place& where, const void* conn, const std::string& user);

 private:
  struct user_share {
    std::map<const void*, std::size_t> topics_by_connection;
    std::size_t topics = 0;
  };
  struct address_share {
    std::size_t connections = 0;
    std::size_t topics = 0;
  };

  void close(const std::string& address);

  const channel_limits limits_;
  std::mutex mutex_;
  std::unordered_map<std::string, address_share> addresses_;
  std::unordered_map<std::string, user_share> users_;
};

}  // namespace veltrano::realtime
