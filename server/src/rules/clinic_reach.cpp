/*
 * Picks one of the scope's two visibility lists by the table's rule kind, the same way for reads
 * and writes, and narrows it for reads that name no clinic.
 */
#include "rules/clinic_reach.h"

#include <algorithm>

namespace veltrano::rules {

std::vector<std::string> reachable_clinics(const catalog::table& t, operation op, const scope& s,
                                           bool names_clinic) {
  const bool root_filed = t.rule.kind == catalog::rule_kind::root_clinic;
  const bool narrowed = op == operation::read && !names_clinic && t.name != "clinics";
  if (!narrowed) return root_filed ? s.root_visible_clinics : s.member_clinics;
  std::vector<std::string> out;
  if (s.current_clinic) out.push_back(*s.current_clinic);
  // Skipped when the current clinic is itself the root, so its id is listed once; with neither set
  // the list stays empty.
  if (root_filed && s.root_clinic && s.root_clinic != s.current_clinic)
    out.push_back(*s.root_clinic);
  return out;
}

bool clinic_writable(const catalog::table& t, const scope& s, std::string_view clinic_id) {
  const auto& list =
      t.rule.kind == catalog::rule_kind::root_clinic ? s.root_visible_clinics : s.member_clinics;
  return std::find(list.begin(), list.end(), clinic_id) != list.end();
}

}  // namespace veltrano::rules
