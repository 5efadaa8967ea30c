/*
 * Matches a procedure name against a fixed table and, for a listed one, works out which root
 * clinic the call concerns. The table entry steers the rest: it picks the argument that names the
 * clinic, the other texts that must be present, and the SELECT that resolves the key. Calls that
 * fail a check give an empty optional, while an error is returned just when the query itself
 * fails.
 */
#include "rest/public_pages.h"

#include <array>
#include <variant>

namespace veltrano::rest {
namespace {

enum class names_by { slug, clinic_id, consent_token };

struct page_procedure {
  std::string_view name;
  names_by by;
  bool quick;
  // The text arguments besides the one naming the clinic that the procedure cannot do
  // without: a call lacking one is answered by the procedure at once, and is no clinic's.
  std::array<const char*, 4> needs{};
};

// The size must match the rows: a spare entry would have an empty name, and find("") would return
// it. A procedure with fewer than four needed texts leaves null pointers in the rest of `needs`.
constexpr std::array<page_procedure, 11> procedures{{
    {"get_clinic_booking_info", names_by::slug, true},
    {"get_clinic_booking_color", names_by::slug, true},
    {"get_clinic_booking_logo", names_by::slug, true},
    {"get_clinic_booking_alert_phone", names_by::slug, true},
    {"get_active_offer_campaign", names_by::slug, true},
    {"check_privilege_coupon", names_by::slug, true, {"p_code"}},
    {"redeem_privilege_coupon", names_by::slug, false, {"p_code", "p_phone"}},
    {"get_public_busy_slots", names_by::clinic_id, true, {"p_date"}},
    {"create_public_booking",
     names_by::clinic_id,
     false,
     {"p_name", "p_phone", "p_date", "p_time"}},
    {"get_consent_link", names_by::consent_token, true},
    {"sign_consent_link", names_by::consent_token, false, {"p_signature_name"}},
}};

const page_procedure* find(std::string_view name) {
  for (const auto& p : procedures)
    if (p.name == name) return &p;
  return nullptr;
}

// Slugs, ids and tokens are short: anything longer names no clinic.
constexpr std::size_t longest_key = 200;

// A missing argument, a non-string and an empty string count alike as no text; a string of spaces
// counts as text.
bool has_text(const nlohmann::json& args, const char* name) {
  const auto it = args.find(name);
  return it != args.end() && it->is_string() && !it->get_ref<const std::string&>().empty();
}

}  // namespace

bool is_public_page_procedure(std::string_view procedure) {
  return find(procedure) != nullptr;
}

bool is_quick_public_page_procedure(std::string_view procedure) {
  const page_procedure* p = find(procedure);
  return p != nullptr && p->quick;
}

core::result<std::optional<public_page_call>> public_page_clinic(store::connection& c,
                                                                 std::string_view procedure,
                                                                 const nlohmann::json& args) {
  const page_procedure* p = find(procedure);
  if (p == nullptr || !args.is_object()) return std::optional<public_page_call>();
  const char* arg = p->by == names_by::slug        ? "p_slug"
                    : p->by == names_by::clinic_id ? "p_clinic_id"
                                                   : "p_token";
  auto it = args.find(arg);
  if (it == args.end() || !it->is_string()) return std::optional<public_page_call>();
  const auto& key = it->get_ref<const std::string&>();
  if (key.empty() || key.size() > longest_key) return std::optional<public_page_call>();
  // Unused slots are null and skipped, so get_public_busy_slots has `p_date` alone checked.
  for (const char* needed : p->needs)
    if (needed && !has_text(args, needed)) return std::optional<public_page_call>();
  // A branch yields its parent's id and a clinic without a parent its own; coalesce takes a single
  // step up, not a chain.
  const char* sql =
      p->by == names_by::slug
          ? "SELECT coalesce(\"parent_clinic_id\", \"id\") FROM \"clinics\" WHERE \"slug\" = ?"
      : p->by == names_by::clinic_id
          ? "SELECT coalesce(\"parent_clinic_id\", \"id\") FROM \"clinics\" WHERE \"id\" = ?"
          : "SELECT coalesce(c.\"parent_clinic_id\", c.\"id\") FROM \"consent_links\" l "
            "JOIN \"clinics\" c ON c.\"id\" = l.\"clinic_id\" WHERE l.\"token\" = ?";
  auto rows = c.query(sql, {key});
  if (!rows) return std::move(rows).err();
  if (rows->data.empty()) return std::optional<public_page_call>();
  // Anything but text in the first column, such as NULL, gives no clinic instead of throwing as
  // std::get would.
  const auto* root = std::get_if<std::string>(&rows->data.front()[0]);
  if (root == nullptr) return std::optional<public_page_call>();
  return std::optional<public_page_call>(public_page_call{*root});
}

}  // namespace veltrano::rest
