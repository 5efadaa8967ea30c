/*
 * Answers a client's text frames from a map of subscriptions and publishes an immutable snapshot
 * of that map for readers on other threads. A subscribe or access_token frame has its token
 * verified and its scope resolved before the mutex is taken; then the map is changed and
 * published. Quota places follow the map: one is taken before a topic is stored or passes to
 * another user, and is given back under the user named in the stored claims. A generation number
 * lets the check for ended sessions be skipped while nothing has moved.
 */
#include "realtime/subscriber.h"

#include "core/bounded_json.h"
#include "realtime/row_check.h"
#include "rules/scope.h"

namespace veltrano::realtime {

// The members that follow a change frame's body, which sorts before "topic" and "type".
std::shared_ptr<const std::string> change_tail_of(const nlohmann::json& topic) {
  // Starts with a comma and ends with the closing brace, so it fits only after the text of an
  // object that has at least one member and is still open.
  return std::make_shared<const std::string>(",\"topic\":" + frame_text(topic) +
                                             ",\"type\":\"change\"}");
}

nlohmann::json error_frame(const nlohmann::json& topic, std::string message) {
  return {{"type", "error"}, {"topic", topic}, {"message", std::move(message)}};
}

subscriber::subscriber(const hub_context& ctx, const channel_quota::place& place)
    : ctx_(ctx), place_(place) {}

subscriber::~subscriber() {
  // No lock is taken here: by the time the object is destroyed, no other thread may still be using
  // it.
  for (const auto& [topic, sub] : subs_) give_back(sub);
}

std::optional<std::string> subscriber::take_place(const std::string& user) {
  return place_.quota().add_topic(place_, this, user);
}

void subscriber::give_back(const subscription& sub) {
  // The place is looked up by the user in sub.claims, so this must run before those claims are
  // replaced or the subscription is erased.
  place_.quota().remove_topic(place_, this, sub.claims.user_id);
}

std::vector<nlohmann::json> subscriber::handle(std::string_view text) {
  auto parsed = core::parse_json(text, "Each frame must be a JSON object with a type.");
  if (!parsed.ok()) return {error_frame(nullptr, parsed.err().message)};
  nlohmann::json msg = std::move(parsed).value();
  if (!msg.is_object() || !msg.contains("type") || !msg["type"].is_string()) {
    return {error_frame(nullptr, "Each frame must be a JSON object with a type.")};
  }
  const std::string type = msg["type"];
  if (type == "ping") return {{{"type", "pong"}}};
  if (type == "subscribe") return subscribe(msg);
  if (type == "access_token") return refresh(msg);
  // Unsubscribing gets no answer frame, whether the topic was held, unknown or not a string.
  if (type == "unsubscribe") {
    if (msg.contains("topic") && msg["topic"].is_string()) {
      std::lock_guard lock(mutex_);
      if (auto it = subs_.find(msg["topic"].get<std::string>()); it != subs_.end()) {
        give_back(it->second);
        subs_.erase(it);
        publish();
      }
    }
    return {};
  }
  return {
      error_frame(msg.value("topic", nlohmann::json()), "Unknown frame type \"" + type + "\".")};
}

std::shared_ptr<const std::vector<subscription>> subscriber::subscriptions() const {
  std::lock_guard lock(mutex_);
  return published_;
}

void subscriber::checked_at(std::uint64_t generation) {
  // The generation is only lowered here: with 7 stored, claims verified at 6 bring it down to 6,
  // so the next check at 7 looks at the subscriptions again. Raising it would skip topics not yet
  // checked at the newer value.
  if (generation < cutoffs_checked_.load(std::memory_order_relaxed))
    cutoffs_checked_.store(generation, std::memory_order_release);
}

std::vector<nlohmann::json> subscriber::end_ended_sessions(std::uint64_t generation) {
  if (cutoffs_checked_.load(std::memory_order_acquire) == generation) return {};
  std::lock_guard lock(mutex_);
  std::vector<nlohmann::json> out;
  for (auto it = subs_.begin(); it != subs_.end();) {
    if (auto open = ctx_.tokens.check_session(it->second.claims); !open) {
      out.push_back(error_frame(it->first, open.err().message));
      give_back(it->second);
      it = subs_.erase(it);
    } else {
      ++it;
    }
  }
  if (!out.empty()) publish();
  cutoffs_checked_.store(generation, std::memory_order_release);
  return out;
}

// Builds a new vector rather than editing the published one, so a reader holding the earlier
// pointer keeps a consistent list.
void subscriber::publish() {
  auto out = std::make_shared<std::vector<subscription>>();
  out->reserve(subs_.size());
  for (const auto& [topic, sub] : subs_) out->push_back(sub);
  published_ = std::move(out);
}

core::result<std::pair<auth::claims, rules::scope>> subscriber::sign_in(
    const nlohmann::json& token) const {
  if (!token.is_string() || token.get<std::string>().empty()) {
    return core::unauthorized("Sign in to receive changes.");
  }
  auto claims = ctx_.tokens.verify(token.get<std::string>());
  if (!claims) return std::move(claims).err();
  auto s = ctx_.db.read(
      [&](store::connection& c) { return rules::resolve_scope(c, ctx_.schema, claims.value()); });
  if (!s) return std::move(s).err();
  return std::make_pair(std::move(claims).value(), std::move(s).value());
}

std::vector<nlohmann::json> subscriber::subscribe(const nlohmann::json& msg) {
  const auto topic = msg.value("topic", nlohmann::json());
  if (!topic.is_string() || topic.get<std::string>().empty() ||
      topic.get<std::string>().size() > max_topic_bytes) {
    return {error_frame(topic.is_string() ? topic : nlohmann::json(),
                        "A subscription needs a topic of at most 256 bytes.")};
  }
  const auto changes = msg.value("changes", nlohmann::json());
  if (!changes.is_array() || changes.empty() || changes.size() > max_changes) {
    return {error_frame(topic, "A subscription lists between 1 and 8 changes.")};
  }
  // Read before the token is verified: if a session is ended in between, the older generation is
  // noted and the topic gets checked again.
  const std::uint64_t cutoffs = ctx_.tokens.cutoffs_generation();
  auto who = sign_in(msg.value("access_token", nlohmann::json()));
  if (!who) return {error_frame(topic, who.err().message)};

  subscription sub{topic.get<std::string>(), change_tail_of(topic), {}, who->first};
  for (const auto& entry : changes) {
    auto request = parse_change_request(entry, ctx_.schema);
    if (!request) return {error_frame(topic, request.err().message)};
    if (auto st = check_reach(*request, who->second); !st)
      return {error_frame(topic, st.err().message)};
    sub.changes.push_back(std::move(request).value());
  }
  // The entries are all parsed and checked by now, so a bad one has left any subscription already
  // held on this topic untouched.
  std::lock_guard lock(mutex_);
  const auto held = subs_.find(sub.topic);
  // The limit counts new topics only: with 32 held, one of those can still be replaced.
  if (held == subs_.end() && subs_.size() >= max_topics) {
    return {error_frame(topic, "Too many subscriptions on one connection.")};
  }
  // A topic subscribed again keeps its place unless it changes hands.
  if (held == subs_.end() || held->second.claims.user_id != sub.claims.user_id) {
    // The new user's place is taken before the old one is given back, so a refusal leaves the held
    // subscription as it was.
    if (auto refused = take_place(sub.claims.user_id)) return {error_frame(topic, *refused)};
    if (held != subs_.end()) give_back(held->second);
  }
  // std::move is only a cast, so sub.topic is still intact when it is read as the key; the
  // assignment empties it afterwards.
  subs_[sub.topic] = std::move(sub);
  checked_at(cutoffs);
  publish();
  return {{{"type", "subscribed"}, {"topic", topic}}};
}

// A refreshed token replaces the identity of every subscription; each is checked again and
// one that no longer holds is ended with an error frame.
std::vector<nlohmann::json> subscriber::refresh(const nlohmann::json& msg) {
  const std::uint64_t cutoffs = ctx_.tokens.cutoffs_generation();
  auto who = sign_in(msg.value("access_token", nlohmann::json()));
  std::lock_guard lock(mutex_);
  if (who) checked_at(cutoffs);
  std::vector<nlohmann::json> out;
  for (auto it = subs_.begin(); it != subs_.end();) {
    std::optional<std::string> refusal;
    // A token that fails sign-in ends every subscription with the same message, and who->first is
    // then never read.
    if (!who) {
      refusal = who.err().message;
    } else {
      for (const auto& request : it->second.changes) {
        if (auto st = check_reach(request, who->second); !st) {
          refusal = st.err().message;
          break;
        }
      }
    }
    // Another user's token moves the topic into that user's share.
    if (!refusal && it->second.claims.user_id != who->first.user_id) {
      refusal = take_place(who->first.user_id);
      // Done while the stored claims still name the old user. If the new place was refused, the
      // block below gives the old one back instead.
      if (!refusal) give_back(it->second);
    }
    if (refusal) {
      out.push_back(error_frame(it->first, *refusal));
      give_back(it->second);
      it = subs_.erase(it);
      continue;
    }
    it->second.claims = who->first;
    ++it;
  }
  // Published even when nothing ended, because the snapshot carries claims that may have been
  // replaced.
  publish();
  if (!who && out.empty()) out.push_back(error_frame(nullptr, who.err().message));
  return out;
}

}  // namespace veltrano::realtime
