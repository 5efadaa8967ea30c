#pragma once

#include <chrono>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "auth/account_store.h"
#include "auth/address_limits.h"
#include "auth/session_cutoffs.h"
#include "auth/sign_in_limiter.h"
#include "auth/token_signer.h"
#include "auth/token_verifier.h"
#include "core/result.h"
#include "core/settings.h"
#include "outbound/mailer.h"
#include "store/database.h"

namespace veltrano::auth {

// Password sign-in: accounts, sessions (access token + rotating refresh token), sign-out and
// reset links. Answers are the protocol's JSON shapes; failures are protocol errors.
class service {
 public:
  struct options {
    std::chrono::seconds access_lifetime{3600};
    std::chrono::seconds refresh_lifetime{30 * 24 * 3600};
    std::chrono::seconds recovery_lifetime{3600};
    sign_in_limiter::policy per_address = sign_in_limiter::address_default();
    sign_in_limiter::policy per_client = sign_in_limiter::client_default();
    sign_in_limiter::policy strangers = sign_in_limiter::strangers_default();
    // Unix milliseconds: when tokens were issued and sessions ended, and when the token check
    // reads the ended sessions again. Empty: the system clock.
    std::function<std::int64_t()> clock_ms;
  };

  // `jwt_secret` comes from load_or_create_secret(). `db` and `mail` must outlive the service.
  service(store::database& db, core::settings settings, outbound::mailer& mail,
          std::string jwt_secret);
  service(store::database& db, core::settings settings, outbound::mailer& mail,
          std::string jwt_secret, options opts);

  // The access-token check every other module uses.
  const token_verifier& verifier() const { return verifier_; }

  // Counts a sign-up, password sign-in or refresh from `client` against its address's limits
  // (the settings' address_*); past them 429 with when to try again. Cheap: it runs before the
  // call is queued for the password hash.
  core::status admit(address_limits::kind k, std::string_view client) {
    return address_limits_.admit(k, client);
  }

  // {user, session}; "User already registered" (422) for a taken address.
  core::result<nlohmann::json> sign_up(std::string_view email, std::string_view password,
                                       const nlohmann::json& metadata);
  // A session; "Invalid login credentials" (400) for a wrong password or unknown address
  // alike; 429 while the account at this client address, the client, or (for a client the
  // account never signed in from) the account's strangers are refused (sign_in_limiter). A
  // right one notes the client address as the account's own. `hold` is how long the caller must
  // hold a failed answer back (repeated failures are slowed down); the service itself never
  // waits, so that no thread sleeps on a guesser.
  core::result<nlohmann::json> sign_in(std::string_view email, std::string_view password,
                                       std::string_view client_address,
                                       std::chrono::milliseconds& hold);
  // A new session for a live refresh token, which stops working. A token presented again
  // after use revokes every refresh token of its user (it has leaked, or been replayed).
  core::result<nlohmann::json> refresh(std::string_view refresh_token);
  core::result<nlohmann::json> user(const claims& who);
  // Also ends every other session of the user: only the caller's device stays signed in.
  core::result<nlohmann::json> change_password(const claims& who, std::string_view password);
  // Ends every session of the user: no refresh token renews, no earlier access token reads.
  core::status sign_out(const claims& who);
  // Mails a reset link when the address has an account; the same answer either way.
  core::status recover(std::string_view email, std::string_view redirect_to);
  // Uses a mailed reset token: the Location to answer with, the session in its fragment.
  core::result<std::string> verify_link(std::string_view token, std::string_view type,
                                        std::string_view redirect_to);
  // Where a reset link that cannot be used sends the browser: the site's login page, with
  // the refusal in the fragment so the page can explain it and offer a new link.
  std::string failed_link_location(const core::error& e) const;

 private:
  struct issued {
    nlohmann::json session;
    std::string access_token;
    std::string refresh_token;
    std::int64_t expires_at;
  };
  // `session` continues a sign-in (a refresh); empty starts a new one.
  core::result<issued> issue_session(store::connection& c, const user_record& u, std::int64_t now,
                                     std::string session = {});
  std::int64_t now_ms() const { return options_.clock_ms(); }

  store::database& db_;
  core::settings settings_;
  outbound::mailer& mail_;
  options options_;
  token_signer signer_;
  session_cutoffs cutoffs_;
  token_verifier verifier_;
  sign_in_limiter limiter_;
  address_limits address_limits_;
  std::string dummy_hash_;
};

}  // namespace veltrano::auth
