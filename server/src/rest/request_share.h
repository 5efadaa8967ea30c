#pragma once

#include "auth/token_verifier.h"
#include "catalog/catalog.h"
#include "http/message.h"
#include "store/database.h"

namespace veltrano::rest {

// Who a request's work counts against on the blocking pool: a signed-in user's clinic (the root
// of the current clinic, so that its branches share one share) and the user within it. An
// anonymous caller, one whose token fails, a user of no clinic, and every sign-in, sign-up or
// other auth call count against the client's address (a user of no clinic: against the user),
// and share with every other such caller the part of the pool kept apart from the clinics'.
class request_share {
 public:
  request_share(store::database& db, const catalog::catalog& schema,
                const auth::token_verifier& tokens)
      : db_(db), schema_(schema), tokens_(tokens) {}
  http::share operator()(const http::request& req) const;

 private:
  store::database& db_;
  const catalog::catalog& schema_;
  const auth::token_verifier& tokens_;
};

}  // namespace veltrano::rest
