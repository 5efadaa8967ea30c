#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"
#include "store/connection.h"

namespace veltrano::booking {

// The clinic a public call is about, and the root its campaigns, coupons and patients are
// filed under (the clinic itself when it has no parent).
struct public_clinic {
  std::string id;
  std::string root_id;
  bool has_slug = false;
};

// Exact slug match; an empty slug names no clinic.
core::result<std::optional<public_clinic>> clinic_by_slug(store::connection& c,
                                                          std::string_view slug);
// `id` in canonical lower-case form.
core::result<std::optional<public_clinic>> clinic_by_id(store::connection& c, std::string_view id);

}  // namespace veltrano::booking
