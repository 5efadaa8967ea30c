#include "rules/scope.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <unordered_map>

#include "rules/stored_value.h"

namespace veltrano::rules {

const membership* scope::find(std::string_view clinic_id) const {
  for (const auto& m : memberships)
    if (m.clinic_id == clinic_id) return &m;
  return nullptr;
}

bool scope::is_admin(std::string_view clinic_id) const {
  const membership* m = find(clinic_id);
  return m != nullptr && m->role == "admin";
}

bool scope::is_admin_anywhere() const {
  return std::any_of(memberships.begin(), memberships.end(),
                     [](const membership& m) { return m.role == "admin"; });
}

namespace {

// Memberships with an inactive staff row are left out here, so nothing downstream can
// mistake them for access.
constexpr std::string_view memberships_sql =
    "SELECT m.\"clinic_id\", m.\"role\", m.\"is_current\", "
    "COALESCE(c.\"parent_clinic_id\", c.\"id\"), s.\"id\", p.\"can_read\", p.\"can_edit\", "
    "(SELECT group_concat(r.\"module\" || ':' || r.\"can_read\" || r.\"can_write\" || "
    "r.\"can_edit\" || r.\"can_delete\", ',') FROM \"staff_permissions\" AS r "
    "WHERE r.\"staff_id\" = s.\"id\") "
    "FROM \"clinic_members\" AS m "
    "JOIN \"clinics\" AS c ON c.\"id\" = m.\"clinic_id\" "
    "LEFT JOIN \"staff\" AS s ON s.\"user_id\" = m.\"user_id\" AND s.\"clinic_id\" = "
    "m.\"clinic_id\" "
    "LEFT JOIN \"staff_permissions\" AS p ON p.\"staff_id\" = s.\"id\" AND p.\"module\" = 'staff' "
    "WHERE m.\"user_id\" = ? AND (s.\"id\" IS NULL OR s.\"is_active\" = 1) "
    "ORDER BY m.\"created_at\", m.rowid";

// "module:RWED,..." (each flag 0 or 1) as rights; unknown modules are ignored.
module_rights parse_rights(std::string_view text) {
  module_rights out;
  while (!text.empty()) {
    const auto comma = text.find(',');
    const std::string_view item = text.substr(0, comma);
    const auto colon = item.rfind(':');
    if (colon != std::string_view::npos && item.size() - colon == 5) {
      if (auto m = module_index(item.substr(0, colon))) {
        const right order[] = {right::read, right::write, right::edit, right::remove};
        for (std::size_t i = 0; i < 4; ++i)
          if (item[colon + 1 + i] == '1') out.grant(*m, order[i]);
      }
    }
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return out;
}

void add_unique(std::vector<std::string>& list, const std::string& v) {
  if (std::find(list.begin(), list.end(), v) == list.end()) list.push_back(v);
}

// The tables a caller's memberships and rights are read from: a committed change to any of
// them makes every cached caller read afresh.
constexpr std::array<std::string_view, 4> caller_tables = {"clinic_members", "staff",
                                                           "staff_permissions", "clinics"};
using change_counts = std::array<std::uint64_t, caller_tables.size()>;

change_counts counts_now(const store::connection& conn) {
  change_counts out{};
  for (std::size_t i = 0; i < caller_tables.size(); ++i) out[i] = conn.changes_of(caller_tables[i]);
  return out;
}

std::uint64_t next_generation() {
  static std::atomic<std::uint64_t> last{0};
  return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

using scope_rows = std::vector<std::vector<store::value>>;

core::result<scope_rows> read_scope_rows(store::connection& conn, const std::string& user_id) {
  auto r = conn.query(memberships_sql, {user_id});
  if (!r.ok()) return r.err();
  return std::move(r->data);
}

scope make_scope(const scope_rows& rows, const catalog::catalog& schema, std::string user_id) {
  scope s;
  s.schema = &schema;
  s.generation = next_generation();
  s.user_id = std::move(user_id);
  std::optional<std::size_t> current;
  for (const auto& row : rows) {
    membership m;
    m.clinic_id = text_or_empty(row[0]);
    m.role = text_or_empty(row[1]);
    m.root_clinic = text_or_empty(row[3]);
    if (auto staff = text_of(row[4])) m.staff_id = *staff;
    m.staff_read = truthy(row[5]);
    m.staff_edit = truthy(row[6]);
    m.rights = parse_rights(text_or_empty(row[7]));
    m.rights.member = true;
    m.rights.admin = m.role == "admin";
    if (!current && truthy(row[2])) current = s.memberships.size();
    s.memberships.push_back(std::move(m));
  }
  if (s.memberships.empty()) return s;

  for (const auto& m : s.memberships) {
    s.member_clinics.push_back(m.clinic_id);
    add_unique(s.root_visible_clinics, m.clinic_id);
  }
  for (const auto& m : s.memberships) add_unique(s.root_visible_clinics, m.root_clinic);

  const membership& cur = s.memberships[current.value_or(0)];
  s.current_clinic = cur.clinic_id;
  s.root_clinic = cur.root_clinic;
  s.role = cur.role;
  return s;
}

// Callers resolved on this thread, by user id: their scope and the rows it was made from, as
// read through `conn` at its data version `data_version` while this server's change counts
// were `counts`. Per thread, so a lookup takes no lock.
struct cached_caller {
  std::uint64_t database_id;
  const store::connection* conn;
  std::int64_t data_version;
  change_counts counts;
  scope_rows rows;
  scope resolved;

  // Nothing that decides the scope has committed since it was read: not through this server
  // (the counts), nor by another program (the data version, which this server's own commits
  // move too on a reader).
  bool current(const store::connection& c, std::int64_t version, const change_counts& now,
               const catalog::catalog& schema) const {
    return database_id == c.database_id() && conn == &c && data_version == version &&
           counts == now && resolved.schema == &schema;
  }
};
constexpr std::size_t max_cached_callers = 4096;
thread_local std::unordered_map<std::string, cached_caller> cached_callers;

}  // namespace

core::result<scope> resolve_scope(store::connection& conn, const catalog::catalog& schema,
                                  const std::optional<auth::claims>& claims) {
  if (!claims) {
    scope s;
    s.schema = &schema;
    return s;
  }
  std::string user_id = lower_ascii(claims->user_id);
  // A write transaction that changed these tables sees rows that may never commit: read them,
  // never cache. One that has not sees the committed rows, which the counts describe exactly
  // (commits are counted before the writer is let go).
  const bool uncommitted =
      conn.in_transaction() &&
      std::any_of(caller_tables.begin(), caller_tables.end(),
                  [&](std::string_view t) { return conn.has_unpublished_changes(t); });
  if (uncommitted) {
    auto rows = read_scope_rows(conn, user_id);
    if (!rows.ok()) return rows.err();
    scope s = make_scope(*rows, schema, std::move(user_id));
    s.email = claims->email;
    return s;
  }
  // The counts and the data version are never newer than the rows read: taken before the
  // read, or, on a reader holding a snapshot, in it (see connection::pin_changes). A change
  // committed meanwhile leaves the entry behind them, so the next request reads again.
  const change_counts counts = counts_now(conn);
  auto version = conn.data_version();
  if (!version.ok()) return version.err();
  auto hit = cached_callers.find(user_id);
  if (hit != cached_callers.end() && hit->second.current(conn, *version, counts, schema)) {
    scope s = hit->second.resolved;
    s.email = claims->email;
    return s;
  }
  auto rows = read_scope_rows(conn, user_id);
  if (!rows.ok()) return rows.err();
  cached_caller entry{conn.database_id(), &conn, *version, counts, std::move(*rows), {}};
  // Every commit moves a reader's data version: the same rows keep their scope, and with it
  // its generation, so the statements compiled for it stay in use.
  if (hit != cached_callers.end() && hit->second.resolved.schema == &schema &&
      hit->second.rows == entry.rows)
    entry.resolved = std::move(hit->second.resolved);
  else
    entry.resolved = make_scope(entry.rows, schema, user_id);
  scope s = entry.resolved;
  s.email = claims->email;
  if (cached_callers.size() >= max_cached_callers) cached_callers.clear();
  cached_callers.insert_or_assign(std::move(user_id), std::move(entry));
  return s;
}

}  // namespace veltrano::rules
