#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "auth/token_verifier.h"
#include "catalog/catalog.h"
#include "realtime/change_request.h"
#include "realtime/channel_quota.h"
#include "store/database.h"

namespace veltrano::realtime {

// What the change-notification endpoint works with; owned by the application.
struct hub_context {
  store::database& db;
  const catalog::catalog& schema;
  const auth::token_verifier& tokens;
};

// One topic of one connection, with the signed-in user it was checked for.
struct subscription {
  std::string topic;
  // How every change frame of this subscription ends: its topic and type. Shared, so that
  // a frame queued for the connection points at it rather than copying it.
  std::shared_ptr<const std::string> change_tail;
  std::vector<change_request> changes;
  auth::claims claims;
};

// The protocol state of one connection: its subscriptions and the answers to the client's
// frames (subscribe, unsubscribe, access_token, ping). Every topic holds a place in its user's
// and its address's share of the channel, given back when it ends. Thread-safe: the connection
// handles frames while the hub reads the subscriptions.
class subscriber {
 public:
  static constexpr std::size_t max_topics = 32;
  static constexpr std::size_t max_changes = 8;
  static constexpr std::size_t max_topic_bytes = 256;

  // `place` is the connection's, and outlives the subscriber.
  subscriber(const hub_context& ctx, const channel_quota::place& place);
  ~subscriber();
  subscriber(const subscriber&) = delete;
  subscriber& operator=(const subscriber&) = delete;

  // Answers one text frame from the client with the frames to send back, in order.
  std::vector<nlohmann::json> handle(std::string_view text);
  // The subscriptions as they stand, shared rather than copied: the hub reads them for every
  // change it offers, and they change only when the client asks.
  std::shared_ptr<const std::vector<subscription>> subscriptions() const;
  // Ends every subscription whose token's session its owner has ended since, answering each
  // as a refused token is answered. `generation` is the verifier's cutoffs_generation(): the
  // subscriptions are looked at again only when it moved since they were last checked.
  std::vector<nlohmann::json> end_ended_sessions(std::uint64_t generation);

 private:
  std::vector<nlohmann::json> subscribe(const nlohmann::json& msg);
  std::vector<nlohmann::json> refresh(const nlohmann::json& msg);
  // The checked claims and scope of an access token, or the reason it is refused.
  core::result<std::pair<auth::claims, rules::scope>> sign_in(const nlohmann::json& token) const;
  // After any change to subs_, under mutex_.
  void publish();
  // Under mutex_: takes or gives back a topic's place in its user's share.
  std::optional<std::string> take_place(const std::string& user);
  void give_back(const subscription& sub);
  // Under mutex_, for claims verified while the cutoffs stood at `generation` or later.
  void checked_at(std::uint64_t generation);

  const hub_context ctx_;  // references owned by the application, not by the hub
  const channel_quota::place& place_;
  mutable std::mutex mutex_;
  std::map<std::string, subscription> subs_;
  // The cutoffs' generation every subscription's claims were last checked against; written
  // under mutex_, read without it by the dispatcher, which checks only when it differs.
  std::atomic<std::uint64_t> cutoffs_checked_{0};
  std::shared_ptr<const std::vector<subscription>> published_ =
      std::make_shared<const std::vector<subscription>>();
};

// {"type":"error","topic":...,"message":...}; topic null when the frame named none.
nlohmann::json error_frame(const nlohmann::json& topic, std::string message);

}  // namespace veltrano::realtime
