#include <string>
#include <vector>

#include "rules/clinic_reach.h"
#include "rules/module_rights.h"
#include "rules/row_rules.h"

namespace veltrano::rules {

std::string column_ref(std::string_view alias, std::string_view column) {
  std::string out;
  if (!alias.empty()) {
    out += alias;
    out += '.';
  }
  out += '"';
  out += column;
  out += '"';
  return out;
}

namespace {

using catalog::rule_kind;

// `ref IN (?, ...)`, or false for an empty list.
void append_in(predicate& p, const std::string& ref, const std::vector<std::string>& ids) {
  if (ids.empty()) {
    p.sql += "0";
    return;
  }
  p.sql += ref + " IN (";
  for (std::size_t i = 0; i < ids.size(); ++i) {
    p.sql += i == 0 ? "?" : ", ?";
    p.params.emplace_back(ids[i]);
  }
  p.sql += ")";
}

void append(predicate& p, const predicate& other) {
  p.sql += other.sql;
  p.params.insert(p.params.end(), other.params.begin(), other.params.end());
}

std::vector<std::string> admin_clinics(const scope& s) {
  std::vector<std::string> out;
  for (const auto& m : s.memberships)
    if (m.role == "admin") out.push_back(m.clinic_id);
  return out;
}

// Permissions rows are read by the member concerned, admins and holders of the staff
// module's read right.
predicate staff_permissions_readers(const scope& s, std::string_view alias) {
  std::vector<std::string> clinics;
  std::vector<std::string> own_staff;
  for (const auto& m : s.memberships) {
    if (m.role == "admin" || m.staff_read) clinics.push_back(m.clinic_id);
    if (m.staff_id) own_staff.push_back(*m.staff_id);
  }
  predicate p{"(", {}};
  append_in(p, column_ref(alias, "clinic_id"), clinics);
  p.sql += " OR ";
  append_in(p, column_ref(alias, "staff_id"), own_staff);
  p.sql += ")";
  return p;
}

// Of `clinics`, those where the caller holds a read right that the module-rights map lists
// for `rights_of` (the table read, which for child tables is not the table filed by clinic).
std::vector<std::string> readable_by_rights(const catalog::table& filed,
                                            const catalog::table& rights_of, const scope& s,
                                            std::vector<std::string> clinics) {
  const table_access* access = access_of_table(rights_of.name);
  if (access == nullptr) return {};
  const bool root_filed = filed.rule.kind == rule_kind::root_clinic;
  std::erase_if(clinics, [&](const std::string& c) {
    return !grants_allow(access->read, rights_in(s, c, root_filed));
  });
  return clinics;
}

core::result<predicate> build(const catalog::table& t, const catalog::table& rights_of,
                              operation op, const scope& s, std::string_view alias,
                              bool names_clinic, int depth);

core::result<predicate> via_predicate(const catalog::table& t, const catalog::table& rights_of,
                                      operation op, const scope& s, std::string_view alias,
                                      bool names_clinic, int depth) {
  if (s.schema == nullptr) return core::internal("rules: scope without a catalog");
  const catalog::table* parent = s.schema->find(t.rule.parent_table);
  if (parent == nullptr || depth > 8)
    return core::internal("rules: bad parent table for " + t.name);
  std::string ref_column = "id";
  for (const auto& fk : t.fks)
    if (fk.column == t.rule.column) ref_column = fk.ref_column;

  const std::string parent_alias = "\"rr" + std::to_string(depth) + "\"";
  auto inner = build(*parent, rights_of, op, s, parent_alias, names_clinic, depth + 1);
  if (!inner.ok()) return inner.err();
  // A correlated lookup by the parent's key: cheap for the few rows a filtered read selects,
  // where an IN list would first gather every parent row in reach.
  predicate p;
  p.sql = "EXISTS (SELECT 1 FROM \"" + parent->name + "\" AS " + parent_alias + " WHERE " +
          column_ref(parent_alias, ref_column) + " = " + column_ref(alias, t.rule.column) + " AND ";
  append(p, *inner);
  p.sql += ")";
  return p;
}

core::result<predicate> build(const catalog::table& t, const catalog::table& rights_of,
                              operation op, const scope& s, std::string_view alias,
                              bool names_clinic, int depth) {
  const bool read = op == operation::read;
  if (!s.signed_in())
    return predicate{t.rule.kind == rule_kind::public_read && read ? "1" : "0", {}};

  predicate p;
  switch (t.rule.kind) {
    case rule_kind::internal:
      return predicate{"0", {}};
    case rule_kind::public_read:
      if (read) return predicate{"1", {}};
      if (t.rule.column.empty()) return predicate{"0", {}};
      append_in(p, column_ref(alias, t.rule.column), s.member_clinics);
      return p;
    case rule_kind::self:
      p.sql = "(" + column_ref(alias, t.rule.column) + " = ?";
      p.params.emplace_back(*s.user_id);
      if (t.name == "clinic_members") {
        p.sql += " OR ";
        append_in(p, column_ref(alias, "clinic_id"), admin_clinics(s));
      }
      p.sql += ")";
      return p;
    case rule_kind::via:
      return via_predicate(t, rights_of, op, s, alias, names_clinic, depth);
    case rule_kind::clinic:
    case rule_kind::root_clinic:
    case rule_kind::service:
      break;
  }

  // Feedback is written by members and read by nobody through the table API.
  if (t.name == "clinic_feedback" && read) return predicate{"0", {}};
  auto clinics = reachable_clinics(t, op, s, names_clinic);
  // Reads answer only rows of clinics where the caller holds a read right for the table;
  // writes are refused per row instead (after_write), so they answer 42501.
  if (read) clinics = readable_by_rights(t, rights_of, s, std::move(clinics));
  append_in(p, column_ref(alias, t.rule.column), clinics);
  if (t.name == "staff_permissions") {
    p.sql = "(" + p.sql + " AND ";
    append(p, staff_permissions_readers(s, alias));
    p.sql += ")";
  }
  return p;
}

}  // namespace

core::result<predicate> row_predicate(const catalog::table& t, operation op, const scope& s,
                                      std::string_view alias, bool names_clinic) {
  return build(t, t, op, s, alias, names_clinic, 0);
}

predicate default_order(const catalog::table& t, const scope& s, std::string_view alias) {
  const std::string rowid = alias.empty() ? "rowid" : std::string(alias) + ".rowid";
  const bool clinic_filed = t.rule.kind == rule_kind::clinic ||
                            t.rule.kind == rule_kind::root_clinic ||
                            t.rule.kind == rule_kind::service;
  if (!clinic_filed || t.name == "clinics" || !s.current_clinic) return {rowid, {}};
  predicate p;
  p.sql = "CASE " + column_ref(alias, t.rule.column) + " WHEN ? THEN 0";
  p.params.emplace_back(*s.current_clinic);
  if (s.root_clinic && s.root_clinic != s.current_clinic) {
    p.sql += " WHEN ? THEN 1";
    p.params.emplace_back(*s.root_clinic);
  }
  p.sql += " ELSE 2 END, " + rowid;
  return p;
}

}  // namespace veltrano::rules
