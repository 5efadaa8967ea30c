/*
 * Finds the campaign a clinic is running and judges a typed coupon code against it. check_coupon
 * starts from find_active_campaign, so a coupon of an ended or older campaign reads as not found.
 * The verdict pairs the coupon's id with a reason for refusal, and a usable coupon has an id and
 * no reason. Both functions just read, so checking a code does not use it up.
 */
#include "booking/coupon_check.h"

#include "booking/plain_text.h"
#include "booking/public_messages.h"
#include "catalog/value_codec.h"
#include "rules/stored_value.h"

namespace veltrano::booking {

namespace {

nlohmann::json text_or_null(const store::value& v) {
  return catalog::decode_value(catalog::col_type::text, v);
}

}  // namespace

// When several campaigns are active the newest wins, with rowid settling equal creation times. No
// end date means it stays open, and one ending exactly now is already over. Dates are compared as
// text, which works because the stored UTC form is fixed in width and runs from year to
// millisecond.
core::result<std::optional<active_campaign>> find_active_campaign(store::connection& c,
                                                                  std::string_view root_id,
                                                                  std::string_view now_text) {
  auto r = c.query(
      "SELECT \"id\", \"name\", \"description\", \"valid_until\" FROM \"offer_campaigns\" "
      "WHERE \"clinic_id\" = ? AND \"is_active\" = 1 "
      "AND (\"valid_until\" IS NULL OR \"valid_until\" > ?) "
      "ORDER BY \"created_at\" DESC, rowid DESC LIMIT 1",
      {std::string(root_id), std::string(now_text)});
  if (!r) return std::move(r).err();
  if (r->data.empty()) return std::optional<active_campaign>();
  const auto& row = r->data[0];
  active_campaign out;
  out.id = rules::text_or_empty(row[0]);
  auto items = c.query(
      "SELECT \"id\", \"label\" FROM \"offer_campaign_items\" WHERE \"campaign_id\" = ? "
      "ORDER BY \"sort_order\", \"created_at\", rowid",
      {out.id});
  if (!items) return std::move(items).err();
  nlohmann::json offers = nlohmann::json::array();
  for (const auto& item : items->data) {
    offers.push_back({{"id", text_or_null(item[0])}, {"label", text_or_null(item[1])}});
  }
  out.answer = {{"campaign_id", out.id},
                {"name", text_or_null(row[1])},
                {"description", text_or_null(row[2])},
                {"valid_until", text_or_null(row[3])},
                {"offers", std::move(offers)}};
  return std::optional<active_campaign>(std::move(out));
}

// Tries the whole code first, then the part after the dash. Without an active campaign the typed
// code is not looked at.
core::result<coupon_verdict> check_coupon(store::connection& c, std::string_view root_id,
                                          std::string_view typed_code, std::string_view now_text) {
  auto campaign = find_active_campaign(c, root_id, now_text);
  if (!campaign) return std::move(campaign).err();
  if (!*campaign) return coupon_verdict{std::nullopt, std::string(message::no_offer)};

  const std::string code = upper_ascii(trim_spaces(typed_code));
  // The coupon's own end date takes precedence over the campaign's, even when it is later. The
  // first placeholder is the current time, so both queries below pass now_text, then the campaign,
  // then the code.
  const std::string select =
      "SELECT p.\"id\", p.\"is_used\", coalesce(p.\"valid_until\", k.\"valid_until\") < ? "
      "FROM \"privilege_coupons\" AS p JOIN \"offer_campaigns\" AS k ON k.\"id\" = "
      "p.\"campaign_id\" "
      "WHERE p.\"campaign_id\" = ? AND ";
  auto found = c.query(select + "p.\"code\" = ?", {std::string(now_text), (*campaign)->id, code});
  if (!found) return std::move(found).err();
  const auto dash = code.find('-');
  // Falls back to the part after the first dash, whatever stands before it: "ABC-1234" finds a
  // stored "XYZ-1234" in this campaign. "ABC-" has nothing after the dash and skips this.
  if (found->data.empty() && dash != std::string::npos && dash + 1 < code.size()) {
    found = c.query(select +
                        "instr(p.\"code\", '-') > 0 "
                        "AND substr(p.\"code\", instr(p.\"code\", '-') + 1) = ? LIMIT 2",
                    {std::string(now_text), (*campaign)->id, code.substr(dash + 1)});
    if (!found) return std::move(found).err();
    // LIMIT 2 is enough to tell one match from several. When two coupons share the ending the code
    // is ambiguous and counts as not found.
    if (found->data.size() != 1) found->data.clear();
  }
  if (found->data.empty())
    return coupon_verdict{std::nullopt, std::string(message::code_not_found)};
  const auto& row = found->data[0];
  coupon_verdict out{rules::text_or_empty(row[0]), std::nullopt};
  // A coupon both used and expired is reported as used. The id stays in the verdict even when a
  // reason is set, so callers have to look at the reason as well.
  if (rules::truthy(row[1])) {
    out.reason = std::string(message::code_used);
  } else if (rules::truthy(row[2])) {
    out.reason = std::string(message::code_expired);
  }
  return out;
}

}  // namespace veltrano::booking
