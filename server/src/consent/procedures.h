#pragma once

#include "booking/clinic_clock.h"
#include "consent/consent_limits.h"
#include "rest/rpc_registry.h"

namespace veltrano::consent {

// Adds get_consent_link and sign_consent_link: callable with the anonymous key alone, each
// reaching only the link its token names, each limited per client address.
void register_procedures(rest::rpc_registry& registry, const consent_limits& limits = {},
                         booking::clock now = booking::system_epoch_ms);

}  // namespace veltrano::consent
