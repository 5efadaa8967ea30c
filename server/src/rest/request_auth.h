#pragma once

#include <optional>

#include "auth/token_verifier.h"
#include "core/result.h"
#include "http/message.h"

namespace veltrano::rest {

// The caller of a request: the verified claims of its bearer token, or nullopt (anonymous)
// when it carries none or carries the public anonymous key itself as the token. A token that
// fails verification answers 401.
core::result<std::optional<auth::claims>> request_claims(const http::request& req,
                                                         const auth::token_verifier& tokens);

}  // namespace veltrano::rest
