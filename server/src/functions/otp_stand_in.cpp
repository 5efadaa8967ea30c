/*
 * Keeps one live code per identifier in a map guarded by a mutex. send stores the code's digest
 * before the message goes out, and verify checks a guess against that digest and erases the entry
 * once it is confirmed, expired or guessed wrong too often.
 */
#include "functions/otp_stand_in.h"

#include "auth/crypto.h"
#include "functions/six_digit_code.h"

namespace veltrano::functions {

otp_stand_in::otp_stand_in(outbound::whatsapp_sender& whatsapp, std::string key, options opts)
    : whatsapp_(whatsapp), key_(std::move(key)), options_(std::move(opts)) {}

void otp_stand_in::prune(std::int64_t now) {
  for (auto it = codes_.begin(); it != codes_.end();) {
    if (it->second.expires_at <= now)
      it = codes_.erase(it);
    else
      ++it;
  }
}

core::result<std::string> otp_stand_in::send(std::string_view identifier) {
  std::string code = make_six_digit_code();
  live_code entry{code_digest(key_, code), auth::to_hex(auth::random_bytes(12)), 0, 0};
  {
    std::lock_guard lock(mutex_);
    std::int64_t now = options_.now();
    // Expired entries go first, so they do not count towards max_codes. An identifier that already
    // has a code may replace it even when the map is full.
    prune(now);
    if (codes_.size() >= options_.max_codes && codes_.count(std::string(identifier)) == 0)
      return core::error{503, "503", "Too many codes are waiting. Please try again later."};
    entry.expires_at = now + options_.lifetime_seconds;
    codes_[std::string(identifier)] = entry;
  }
  outbound::whatsapp_message message{std::string(identifier), "otp_code", {{"code", code}}, {}};
  // Sent outside the lock, so a slow provider does not hold up other identifiers.
  auto sent = whatsapp_.send(message);
  if (!sent) {
    std::lock_guard lock(mutex_);
    auto it = codes_.find(std::string(identifier));
    // A newer send may have replaced the entry meanwhile; the request id keeps this failure from
    // erasing that one's code.
    if (it != codes_.end() && it->second.request_id == entry.request_id) codes_.erase(it);
    return std::move(sent).err();
  }
  return entry.request_id;
}

bool otp_stand_in::verify(std::string_view identifier, std::string_view code,
                          std::optional<std::string_view> request_id) {
  std::lock_guard lock(mutex_);
  auto it = codes_.find(std::string(identifier));
  if (it == codes_.end()) return false;
  live_code& live = it->second;
  if (live.expires_at <= options_.now()) {
    codes_.erase(it);
    return false;
  }
  if (request_id && *request_id != live.request_id) return false;
  if (is_six_digits(code) && auth::constant_time_equal(code_digest(key_, code), live.digest)) {
    codes_.erase(it);
    return true;
  }
  // With max_attempts 5, wrong guesses 1 to 4 keep the code and the fifth erases it.
  if (++live.attempts >= options_.max_attempts) codes_.erase(it);
  return false;
}

}  // namespace veltrano::functions
