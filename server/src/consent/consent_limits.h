#pragma once

#include "limits/rate_limiter.h"

namespace veltrano::consent {

// Limits of the two public consent procedures, per client address. Server settings; these are
// the shipped defaults.
struct consent_limits {
  limits::rate link_reads{30, 60};
  limits::rate signs{10, 60};
};

}  // namespace veltrano::consent
