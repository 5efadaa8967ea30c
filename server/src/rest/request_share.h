#pragma once

#include <memory>
#include <optional>
#include <string>

#include "auth/token_verifier.h"
#include "catalog/catalog.h"
#include "http/message.h"
#include "limits/memory_rates.h"
#include "store/database.h"

namespace veltrano::rest {

// Who a request's work counts against on the blocking pool: a signed-in user's clinic (the root
// of the current clinic, so that its branches share one share) and the user within it; a
// password sign-in to an account that has signed in from this client address before, that
// account's clinic and user; a call without sign-in on a clinic's booking or consent page, that
// clinic's public pages (its quick look-ups and its writes apart) and the client's address, while
// the address keeps within its bound on such calls and the call has what it needs to run; past
// them, by the address alone. Any other anonymous caller,
// one whose token fails, a user of no clinic, and every other sign-in, sign-up or auth call
// count against the client's address (a user of no clinic: against the user), and share with
// every other such caller the parts of the pool kept apart from the clinics'.
class request_share {
 public:
  request_share(store::database& db, const catalog::catalog& schema,
                const auth::token_verifier& tokens)
      : db_(db),
        schema_(schema),
        tokens_(tokens),
        page_calls_(std::make_shared<limits::memory_rates>()) {}
  http::share operator()(const http::request& req) const;

 private:
  // "clinic <root>" for a user of a clinic, else `user`.
  std::string group_of(const std::string& user, const auth::claims& who) const;
  std::optional<http::share> known_sign_in(const http::request& req) const;
  std::optional<http::share> public_page(const http::request& req) const;

  store::database& db_;
  const catalog::catalog& schema_;
  const auth::token_verifier& tokens_;
  // Each address's calls that took a place in a clinic's public pages, lately.
  std::shared_ptr<limits::memory_rates> page_calls_;
};

}  // namespace veltrano::rest
