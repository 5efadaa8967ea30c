#pragma once

#include "limits/rate_limiter.h"

namespace veltrano::booking {

using limits::rate;

// Limits of the public booking procedures, per client address unless named otherwise. These are
// server settings; the defaults below are the shipped values.
struct public_limits {
  // The four get_clinic_booking_* procedures and get_active_offer_campaign together.
  rate page_reads{120, 60};
  rate busy_slots{60, 60};
  rate coupon_checks_per_minute{10, 60};
  rate coupon_checks_per_day{50, 86400};
  // Per clinic, whoever asks: a guard against guessing one clinic's codes from many addresses.
  rate coupon_checks_per_clinic_day{300, 86400};
  rate bookings_per_hour{5, 3600};
  // Per clinic and patient phone.
  rate bookings_per_phone_day{3, 86400};
  rate redeems_per_hour{10, 3600};
};

}  // namespace veltrano::booking
