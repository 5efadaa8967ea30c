/*
 * Turns passwords, refresh tokens and mailed links into sessions, and ends sessions again.
 * Sign-up, sign-in, refresh and a used reset link all finish in issue_session, which signs an
 * access token and stores the digest of a random refresh token inside the caller's write
 * transaction. Password hashing runs outside the transactions because it is slow. Sign-out and
 * password change record a cutoff in the database and, once it has committed, hand it to the
 * verifier. An error returned from a write callback undoes its work, so an outcome that must be
 * kept leaves the callback as a value.
 */
#include "auth/service.h"

#include "auth/base64url.h"
#include "auth/credentials.h"
#include "auth/crypto.h"
#include "auth/known_addresses.h"
#include "auth/password_hash.h"
#include "auth/redirect_target.h"
#include "auth/time_text.h"
#include "core/bounded_json.h"
#include "core/log.h"

namespace veltrano::auth {
namespace {

core::error invalid_credentials() {
  return {400, "invalid_credentials", "Invalid login credentials"};
}

core::error refresh_not_found() {
  return {400, "refresh_token_not_found", "Invalid Refresh Token: Refresh Token Not Found"};
}

core::error link_invalid() {
  return {403, "otp_expired", "Email link is invalid or has expired"};
}

// The client's view of an account, without the password hash. Metadata is stored as text; if it
// does not parse or is not an object, the client gets {} and can rely on the type.
nlohmann::json user_json(const user_record& u) {
  auto meta = core::parse_json_or_discarded(u.user_metadata);
  if (meta.is_discarded() || !meta.is_object()) meta = nlohmann::json::object();
  return {{"id", u.id}, {"email", u.email}, {"user_metadata", meta}, {"created_at", u.created_at}};
}

// An opaque token for the client (43 base64url characters of 32 random bytes).
std::string new_token() {
  return base64url_encode(random_bytes(32));
}

// Keeps letters, digits and - _ . ~ and writes every other byte as % and two hex digits. '/' is
// 0x2F: the high half gives hex[2], the low half hex[15], so the result is %2F.
std::string percent_encode(std::string_view s) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  // Unsigned, so that bytes from 0x80 up give an index of 8 to 15 after the shift and not a
  // negative one.
  for (unsigned char c : s) {
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                 c == '-' || c == '_' || c == '.' || c == '~';
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// The callers append a path that starts with '/', so a site URL configured with a trailing slash
// would otherwise give a double one.
std::string trim_slash(std::string s) {
  while (!s.empty() && s.back() == '/') s.pop_back();
  return s;
}

// The options with the system clock where none was given.
service::options with_clock(service::options opts) {
  if (!opts.clock_ms)
    opts.clock_ms = [] {
      return std::chrono::duration_cast<std::chrono::milliseconds>(
                 std::chrono::system_clock::now().time_since_epoch())
          .count();
    };
  return opts;
}

}  // namespace

service::service(store::database& db, core::settings settings, outbound::mailer& mail,
                 std::string jwt_secret)
    : service(db, std::move(settings), mail, std::move(jwt_secret), options{}) {}

// Members are initialised in the order the header declares them, and some depend on it: options_
// must be ready before cutoffs_ and address_limits_ copy its clock, and cutoffs_ comes before
// verifier_, which is given its address. jwt_secret goes to both the signer and the verifier, so
// it is not moved into the first. The access lifetime doubles as the cutoffs' window.
service::service(store::database& db, core::settings settings, outbound::mailer& mail,
                 std::string jwt_secret, options opts)
    : db_(db),
      settings_(std::move(settings)),
      mail_(mail),
      options_(with_clock(std::move(opts))),
      signer_(jwt_secret),
      cutoffs_(
          [&db](std::int64_t since_ms) {
            return db.read([&](store::connection& c) { return cutoffs_since(c, since_ms); });
          },
          options_.clock_ms, options_.access_lifetime),
      verifier_(jwt_secret, &cutoffs_),
      limiter_(options_.per_address, options_.per_client, options_.strangers),
      address_limits_(
          {settings_.address_sign_ups, settings_.address_sign_ins, settings_.address_refreshes},
          options_.clock_ms) {
  // Checked against for unknown addresses, so they cost as much time as a wrong password.
  auto dummy = hash_password(to_hex(random_bytes(16)));
  if (dummy) dummy_hash_ = std::move(*dummy);
}

// Must run inside the caller's write transaction, so that the stored refresh token commits or
// fails together with the rest of that step. `now` is in Unix seconds.
core::result<service::issued> service::issue_session(store::connection& c, const user_record& u,
                                                     std::int64_t now, std::string session) {
  if (session.empty()) session = random_uuid();
  issued out;
  // With the default lifetime of 3600, a session issued at 1000000 expires at 1003600.
  out.expires_at = now + options_.access_lifetime.count();
  // The issue time is read here, in milliseconds, and not derived from `now`, which callers take
  // before they enter the writer. Cutoffs are timed in the writer too, so the two can be compared.
  out.access_token = signer_.sign(claims{u.id, u.email, out.expires_at, now_ms(), session}, now);
  out.refresh_token = new_token();
  // Only the digest is stored; the refresh token itself exists nowhere but in the answer. The
  // session id is stored beside it so that a later refresh can carry it on.
  auto st = insert_token(c, token_kind::refresh, sha256_hex(out.refresh_token), u.id,
                         timestamp_text(now + options_.refresh_lifetime.count()), session);
  if (!st) return std::move(st).err();
  out.session = {{"access_token", out.access_token},
                 {"token_type", "bearer"},
                 {"expires_in", options_.access_lifetime.count()},
                 {"expires_at", out.expires_at},
                 {"refresh_token", out.refresh_token},
                 {"user", user_json(u)}};
  return out;
}

// Checks the cheap conditions first, then hashes, then looks up and inserts in one transaction.
// The account and its first session are written together: if the session cannot be stored, the
// account is not kept either.
core::result<nlohmann::json> service::sign_up(std::string_view email, std::string_view password,
                                              const nlohmann::json& metadata) {
  auto address = normalize_email(email);
  if (!address) return std::move(address).err();
  if (auto st = check_new_password(password); !st) return std::move(st).err();
  if (!metadata.is_null() && !metadata.is_object()) {
    return core::error{400, "validation_failed", "The user data must be an object."};
  }
  // Hashing is slow by design: done before taking the writer.
  auto hash = hash_password(password);
  if (!hash) return std::move(hash).err();
  std::int64_t now = unix_now();
  // Null metadata means none was sent and is stored as an empty object.
  user_record u{random_uuid(), *address, *hash,
                metadata.is_object() ? metadata.dump() : std::string("{}"), timestamp_text(now)};
  core::error taken{422, "user_already_exists", "User already registered"};
  auto r = db_.write([&](store::connection& c) -> core::result<nlohmann::json> {
    auto existing = find_user_by_email(c, u.email);
    if (!existing) return std::move(existing).err();
    if (*existing) return taken;
    if (auto st = insert_user(c, u, u.created_at); !st) {
      // An insert refused with this code gets the same answer as an address found by the lookup
      // above.
      return st.err().code == "23505" ? taken : std::move(st).err();
    }
    auto s = issue_session(c, u, now);
    if (!s) return std::move(s).err();
    return nlohmann::json{{"user", user_json(u)}, {"session", s->session}};
  });
  if (r) core::log_info("auth: account created");
  return r;
}

// Works in four steps: read the account and whether it knows this client address, ask the limiter,
// verify the password, and only then write. The slow verification therefore holds no transaction.
// A failure to read or write the database is returned as its own error and is not counted as a
// wrong password.
core::result<nlohmann::json> service::sign_in(std::string_view email, std::string_view password,
                                              std::string_view client_address,
                                              std::chrono::milliseconds& hold) {
  hold = std::chrono::milliseconds(0);
  auto address = normalize_email(email);
  // Text that is no valid address still gets a limiter key, so such attempts are counted too. No
  // account is looked up for it, and it ends as invalid credentials.
  std::string key = address ? *address : std::string(email);
  struct account {
    std::optional<user_record> user;
    bool known = false;
  };
  account found;
  if (address) {
    auto r = db_.read([&](store::connection& c) -> core::result<account> {
      auto user = find_user_by_email(c, *address);
      if (!user) return std::move(user).err();
      if (!*user) return account{};
      // Decides which limits apply: a client the account has signed in from before is spared the
      // client-wide and strangers' checks.
      auto known = signed_in_from(c, (*user)->id, client_address);
      if (!known) return std::move(known).err();
      return account{std::move(*user), *known};
    });
    if (!r) return std::move(r).err();
    found = std::move(*r);
  }
  // Asked before the password is verified, so a refused attempt costs no hash, and during a block
  // even the right password is turned away.
  auto gate = limiter_.check(key, client_address, found.known);
  if (gate.refused) {
    // Rounds up to whole minutes: 60 seconds give 119 / 60 = 1, 61 seconds give 120 / 60 = 2.
    long minutes = static_cast<long>((gate.retry_after.count() + 59) / 60);
    return core::error{429,
                       "over_request_rate_limit",
                       "Too many sign-in attempts. Try again in " + std::to_string(minutes) +
                           (minutes == 1 ? " minute." : " minutes."),
                       {{"retry_after", gate.retry_after.count()}}};
  }
  bool right = false;
  if (found.user) {
    right = verify_password(found.user->password_hash, password);
  } else {
    verify_password(dummy_hash_, password);
  }
  if (!right) {
    // The one place where hold becomes nonzero; the caller does the waiting.
    hold = limiter_.record_failure(key, client_address, found.known);
    return invalid_credentials();
  }
  limiter_.record_success(key, client_address);
  std::int64_t now = unix_now();
  // The address is remembered in the same transaction as the session, so neither is stored without
  // the other.
  return db_.write([&](store::connection& c) -> core::result<nlohmann::json> {
    if (auto st = remember_address(c, found.user->id, client_address, now); !st)
      return std::move(st).err();
    auto s = issue_session(c, *found.user, now);
    if (!s) return std::move(s).err();
    return std::move(s->session);
  });
}

// Consumes the old token and issues its successor in one transaction, so an error in between
// leaves the old token usable for another try.
core::result<nlohmann::json> service::refresh(std::string_view refresh_token) {
  // Tokens made here are 43 characters long; the limit keeps oversized input from being hashed and
  // looked up.
  if (refresh_token.empty() || refresh_token.size() > 256) return refresh_not_found();
  std::string digest = sha256_hex(refresh_token);
  std::int64_t now = unix_now();
  std::string now_text = timestamp_text(now);
  // A reuse is answered as an error, but its revocation must still commit: the outcome
  // travels out of the transaction as a value.
  struct outcome {
    std::optional<nlohmann::json> session;
    consumed_token::state state;
  };
  auto r = db_.write([&](store::connection& c) -> core::result<outcome> {
    auto used = consume_token(c, token_kind::refresh, digest, now_text);
    if (!used) return std::move(used).err();
    // Returned as a value and not as an error, or the revocation just made would be rolled back.
    if (used->outcome == consumed_token::state::already_used) {
      if (auto st = revoke_tokens(c, token_kind::refresh, used->user_id, now_text); !st) {
        return std::move(st).err();
      }
      return outcome{std::nullopt, used->outcome};
    }
    if (used->outcome != consumed_token::state::ok) return outcome{std::nullopt, used->outcome};
    auto u = find_user_by_id(c, used->user_id);
    if (!u) return std::move(u).err();
    // The account is gone although its token was live: answered like an unknown token, and the
    // token stays used.
    if (!*u) return outcome{std::nullopt, consumed_token::state::missing};
    // Passing the session id on keeps it the same through every refresh. change_password relies on
    // this to recognise the caller's session.
    auto s = issue_session(c, **u, now, used->session);
    if (!s) return std::move(s).err();
    return outcome{std::move(s->session), consumed_token::state::ok};
  });
  if (!r) return std::move(r).err();
  switch (r->state) {
    case consumed_token::state::ok:
      return std::move(*r->session);
    case consumed_token::state::already_used:
      core::log_info("auth: a used refresh token was presented again; the user's sessions end");
      return core::error{400, "refresh_token_already_used", "Invalid Refresh Token: Already Used"};
    // Both get the answer for an unknown token, so the client does not learn that an expired one
    // once existed.
    case consumed_token::state::expired:
    case consumed_token::state::missing:
      break;
  }
  return refresh_not_found();
}

// A token can still verify after its account is gone, hence the answer for an absent row.
core::result<nlohmann::json> service::user(const claims& who) {
  auto r = db_.read([&](store::connection& c) { return find_user_by_id(c, who.user_id); });
  if (!r) return std::move(r).err();
  if (!*r) return core::unauthorized("User not found.");
  return user_json(**r);
}

core::result<nlohmann::json> service::change_password(const claims& who,
                                                      std::string_view password) {
  if (auto st = check_new_password(password); !st) return std::move(st).err();
  auto hash = hash_password(password);
  if (!hash) return std::move(hash).err();
  std::string now = timestamp_text(unix_now());
  // Names the session to spare; the time is filled in inside the writer.
  session_cutoff ended{0, who.session};
  auto r = db_.write([&](store::connection& c) -> core::result<nlohmann::json> {
    if (auto st = update_password_hash(c, who.user_id, *hash, now); !st) {
      return std::move(st).err();
    }
    // Whoever knew the old password may hold a session: only this device's stays. The time is
    // taken in the writer, after every sign-in written before.
    ended.after_ms = now_ms();
    if (auto st = end_sessions(c, who.user_id, who.session, ended.after_ms); !st)
      return std::move(st).err();
    auto u = find_user_by_id(c, who.user_id);
    if (!u) return std::move(u).err();
    if (!*u) return core::unauthorized("User not found.");
    return user_json(**u);
  });
  // Only after the commit: a cutoff noted for a change that was rolled back would refuse tokens
  // that are still good.
  if (r) verifier_.sessions_ended(who.user_id, ended);
  return r;
}

// The cutoff names no session to keep, so the caller's own access token ends with the others.
core::status service::sign_out(const claims& who) {
  session_cutoff ended;
  auto st = db_.write([&](store::connection& c) -> core::status {
    ended.after_ms = now_ms();
    return end_sessions(c, who.user_id, "", ended.after_ms);
  });
  if (st) verifier_.sessions_ended(who.user_id, ended);
  return st;
}

// Stores the token's digest first and mails after the commit, so the writer is not held while the
// mail is sent and the link already works when it arrives. If sending fails, the stored token
// stays until it expires or is revoked.
core::status service::recover(std::string_view email, std::string_view redirect_to) {
  auto address = normalize_email(email);
  if (!address) return std::move(address).err();
  std::string site = settings_.effective_site_url();
  std::string target = redirect_target(site, redirect_to);
  std::string token = new_token();
  std::int64_t now = unix_now();
  auto found = db_.write([&](store::connection& c) -> core::result<bool> {
    auto u = find_user_by_email(c, *address);
    if (!u) return std::move(u).err();
    if (!*u) return false;
    auto st = insert_token(c, token_kind::recovery, sha256_hex(token), (*u)->id,
                           timestamp_text(now + options_.recovery_lifetime.count()));
    if (!st) return std::move(st).err();
    return true;
  });
  if (!found) return std::move(found).err();
  // Without an account the call ends here as a success, and no mail goes out.
  if (!*found) return core::ok_v;
  // The target is encoded because its own '?' or '&' would otherwise be read as part of this
  // link's query.
  std::string link = trim_slash(site) + "/auth/v1/verify?token=" + percent_encode(token) +
                     "&type=recovery&redirect_to=" + percent_encode(target);
  outbound::mail_message m;
  m.to = *address;
  m.subject = "Reset your Veltrano password";
  // The hour in the text matches the default recovery_lifetime of 3600 seconds; it does not follow
  // the option.
  m.body =
      "Hello,\n\n"
      "Someone asked to reset the password of your Veltrano account. Open this link within "
      "one hour to sign in, then choose a new password on your profile page:\n\n" +
      link +
      "\n\n"
      "If you did not ask for this, ignore this mail: your password stays as it is.\n";
  auto sent = mail_.send(m);
  if (!sent) {
    core::log_error("auth: reset mail not sent: " + sent.err().message);
    return core::error{502, "mail_failed", "The reset mail could not be sent. Try again later."};
  }
  return core::ok_v;
}

// Exchanges the mailed token for a new session. Inside the transaction an empty optional means the
// link cannot be used and an error means the database failed; the first becomes link_invalid, the
// second is passed on.
core::result<std::string> service::verify_link(std::string_view token, std::string_view type,
                                               std::string_view redirect_to) {
  if (type != "recovery") {
    return core::error{400, "validation_failed", "Unsupported link type."};
  }
  if (token.empty() || token.size() > 256) return link_invalid();
  std::string digest = sha256_hex(token);
  std::int64_t now = unix_now();
  std::string now_text = timestamp_text(now);
  auto r = db_.write([&](store::connection& c) -> core::result<std::optional<issued>> {
    auto used = consume_token(c, token_kind::recovery, digest, now_text);
    if (!used) return std::move(used).err();
    if (used->outcome != consumed_token::state::ok) return std::optional<issued>();
    // One link signs in once; older links of the same user stop working with it.
    if (auto st = revoke_tokens(c, token_kind::recovery, used->user_id, now_text); !st) {
      return std::move(st).err();
    }
    auto u = find_user_by_id(c, used->user_id);
    if (!u) return std::move(u).err();
    if (!*u) return std::optional<issued>();
    auto s = issue_session(c, **u, now);
    if (!s) return std::move(s).err();
    return std::optional<issued>(std::move(*s));
  });
  if (!r) return std::move(r).err();
  if (!*r) return link_invalid();
  const issued& s = **r;
  // The session travels in the fragment, which browsers do not send to the server, so the page's
  // own script has to read it.
  return redirect_target(settings_.effective_site_url(), redirect_to) +
         "#access_token=" + s.access_token + "&refresh_token=" + s.refresh_token +
         "&expires_in=" + std::to_string(options_.access_lifetime.count()) +
         "&expires_at=" + std::to_string(s.expires_at) + "&token_type=bearer&type=recovery";
}

// The message contains spaces and is encoded along with the code, so both survive as fragment
// values.
std::string service::failed_link_location(const core::error& e) const {
  return trim_slash(settings_.effective_site_url()) +
         "/login#error=access_denied&error_code=" + percent_encode(e.code) +
         "&error_description=" + percent_encode(e.message);
}

}  // namespace veltrano::auth
