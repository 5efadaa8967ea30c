#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"
#include "store/connection.h"

namespace veltrano::booking {

// The campaign the booking page offers: the root clinic's newest switched-on campaign that has
// not run out, with its offers by sort order.
struct active_campaign {
  std::string id;
  nlohmann::json answer;  // {campaign_id, name, description, valid_until, offers: [{id, label}]}
};
core::result<std::optional<active_campaign>> find_active_campaign(store::connection& c,
                                                                  std::string_view root_id,
                                                                  std::string_view now_text);

// A typed code judged against the active campaign's coupons.
struct coupon_verdict {
  std::optional<std::string> coupon_id;  // the coupon found, valid or not
  std::optional<std::string> reason;     // null when the code may be used
};
// The code is trimmed and upper-cased; an exact match wins, else the single coupon whose part
// after the first "-" equals the typed part after the first "-" (codes handed out before a
// prefix rename keep working).
core::result<coupon_verdict> check_coupon(store::connection& c, std::string_view root_id,
                                          std::string_view typed_code, std::string_view now_text);

}  // namespace veltrano::booking
