/*
 * Keeps the provider by reference, so it must outlive the service, and turns the raw HMAC bytes
 * into hex text for storing and comparing.
 */
#include "security/service.h"

#include "auth/crypto.h"

namespace veltrano::security {

service::service(outbound::otp_provider& otp, std::string digest_key,
                 std::function<std::int64_t()> now)
    : otp_(otp), digest_key_(std::move(digest_key)), now_(std::move(now)) {}

std::string service::digest(std::string_view text) const {
  return auth::to_hex(auth::hmac_sha256(digest_key_, text));
}

}  // namespace veltrano::security
