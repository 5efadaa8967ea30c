#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

#include "auth/time_text.h"
#include "outbound/otp_provider.h"
#include "outbound/whatsapp_sender.h"

namespace veltrano::functions {

// The local one-time-password provider: six-digit codes sent through the WhatsApp outbound
// layer and confirmed here. Codes live in memory only, as digests, one per identifier:
// valid for `lifetime_seconds`, spent by a confirmation or by `max_attempts` wrong guesses.
class otp_stand_in : public outbound::otp_provider {
 public:
  struct options {
    std::function<std::int64_t()> now = auth::unix_now;  // seconds since the epoch
    std::int64_t lifetime_seconds = 600;
    int max_attempts = 5;
    std::size_t max_codes = 10000;  // live codes held at once; beyond it sends are refused
  };

  otp_stand_in(outbound::whatsapp_sender& whatsapp, std::string key, options opts);

  core::result<std::string> send(std::string_view identifier) override;
  bool verify(std::string_view identifier, std::string_view code,
              std::optional<std::string_view> request_id) override;

 private:
  struct live_code {
    std::string digest;
    std::string request_id;
    std::int64_t expires_at = 0;
    int attempts = 0;
  };
  void prune(std::int64_t now);

  outbound::whatsapp_sender& whatsapp_;
  std::string key_;
  options options_;
  std::mutex mutex_;
  std::unordered_map<std::string, live_code> codes_;
};

}  // namespace veltrano::functions
