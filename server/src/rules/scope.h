#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "auth/token_verifier.h"
#include "catalog/catalog.h"
#include "core/result.h"
#include "rules/module_rights.h"
#include "store/connection.h"

namespace veltrano::rules {

// One clinic the user is a member of: a clinic_members row whose staff row there, if any, is
// active.
struct membership {
  std::string clinic_id;
  std::string root_clinic;  // the clinic's parent, else the clinic itself
  std::string role;         // clinic_members.role
  std::optional<std::string> staff_id;
  bool staff_read = false;  // the staff module's read right in this clinic
  bool staff_edit = false;  // the staff module's edit right in this clinic
  module_rights rights;     // every module's rights in this clinic (admins: all)
};

// Who is asking and which clinics they reach, resolved once per request.
struct scope {
  std::optional<std::string> user_id;  // empty: anonymous
  std::vector<std::string> member_clinics;
  std::optional<std::string> current_clinic;
  std::optional<std::string> root_clinic;  // root of the current clinic
  std::optional<std::string> role;         // at the current clinic
  std::string email;
  std::vector<membership> memberships;  // earliest first, same order as member_clinics
  // Member clinics plus their roots: what root-filed tables show.
  std::vector<std::string> root_visible_clinics;
  // The schema the rules look parent tables up in; set by resolve_scope.
  const catalog::catalog* schema = nullptr;
  // Set by resolve_scope to a number no other scope read in this process has: scopes with the
  // same non-zero number have the same content, so what the rules derive from one holds for
  // the other (a change of rights is read into a scope with a new number). 0: unknown.
  std::uint64_t generation = 0;

  bool signed_in() const { return user_id.has_value(); }
  const membership* find(std::string_view clinic_id) const;
  bool is_member(std::string_view clinic_id) const { return find(clinic_id) != nullptr; }
  bool is_admin(std::string_view clinic_id) const;
  bool is_admin_anywhere() const;
};

// The scope of the verified claims (anonymous without them): the user's active memberships in
// one indexed query, the current clinic (the membership marked is_current, else the earliest)
// and its root. A user without memberships has no current clinic. The answer is kept per
// thread and connection until a change to clinic_members, staff, staff_permissions or clinics
// commits here, or anything commits through another program (the connection's data version),
// so a change of rights holds from the next request on, or from the next snapshot of an outside
// change; a write transaction that has changed one of them reads its own rows instead.
core::result<scope> resolve_scope(store::connection& conn, const catalog::catalog& schema,
                                  const std::optional<auth::claims>& claims);

}  // namespace veltrano::rules
