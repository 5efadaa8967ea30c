#include "functions/staff_accounts.h"

#include <map>
#include <optional>
#include <vector>

#include "auth/account_store.h"
#include "auth/credentials.h"
#include "auth/crypto.h"
#include "auth/password_hash.h"
#include "catalog/value_codec.h"
#include "functions/staff_modules.h"
#include "rules/row_fields.h"
#include "rules/scope.h"
#include "rules/staff_privileges.h"
#include "rules/stored_value.h"

namespace veltrano::functions {
namespace {

constexpr const char* address_taken = "A user with this email address has already been registered";
constexpr const char* grant_ceiling = "You can only give access you have yourself";
constexpr const char* login_ceiling =
    "You can only change the email or password of a staff member whose access is within your "
    "own";

// A failure of the function itself, carried out of a transaction so that it rolls back.
core::error refusal(int status, std::string message) {
  return core::error{status, std::to_string(status), std::move(message)};
}

std::size_t utf8_chars(std::string_view s) {
  std::size_t n = 0;
  for (unsigned char ch : s)
    if ((ch & 0xc0) != 0x80) ++n;
  return n;
}

std::string trim(std::string_view s) {
  auto first = s.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return "";
  auto last = s.find_last_not_of(" \t\r\n");
  return std::string(s.substr(first, last - first + 1));
}

// Whether a value about to be written equals the stored one (numbers by value, so 25000 and
// 25000.0 are the same salary).
bool same_stored(const store::value& a, const store::value& b) {
  auto number = [](const store::value& v) -> std::optional<double> {
    if (const auto* i = std::get_if<std::int64_t>(&v)) return static_cast<double>(*i);
    if (const auto* d = std::get_if<double>(&v)) return *d;
    return std::nullopt;
  };
  if (auto x = number(a), y = number(b); x && y) return *x == *y;
  return a == b;
}

// An optional text field: absent or null reads as NULL; anything but a string fails.
std::optional<store::value> optional_text(const nlohmann::json& body, const char* key) {
  auto it = body.find(key);
  if (it == body.end() || it->is_null()) return store::value{};
  if (!it->is_string()) return std::nullopt;
  std::string v = trim(it->get<std::string>());
  if (v.empty()) return store::value{};
  if (v.size() > 2000) return std::nullopt;
  return store::value{std::move(v)};
}

nlohmann::json name_metadata(const std::string& name) {
  auto space = name.find(' ');
  if (space == std::string::npos) return {{"first_name", name}, {"last_name", ""}};
  return {{"first_name", name.substr(0, space)}, {"last_name", trim(name.substr(space + 1))}};
}

bool flag(const nlohmann::json& rights, const char* key) {
  auto it = rights.find(key);
  return it != rights.end() && it->is_boolean() && it->get<bool>();
}

// The staff module's right `column` ("can_write", "can_edit") of the user's active staff row
// in the clinic.
core::result<bool> holds_staff_right(store::connection& conn, const std::string& user_id,
                                     const std::string& clinic_id, std::string_view column) {
  std::string sql = "SELECT p.\"" + std::string(column) +
                    "\" FROM \"staff\" AS s JOIN \"staff_permissions\" AS p "
                    "ON p.\"staff_id\" = s.\"id\" AND p.\"module\" = 'staff' "
                    "WHERE s.\"user_id\" = ? AND s.\"clinic_id\" = ? AND s.\"is_active\" = 1";
  auto r = conn.query(sql, {user_id, clinic_id});
  if (!r) return std::move(r).err();
  return !r->data.empty() && rules::truthy(r->data[0][0]);
}

// The rights of `permissions` as the new member gets them: flags of actions a module lacks
// are dropped.
rules::module_flags granted(const nlohmann::json& permissions, const staff_module& m) {
  nlohmann::json rights = nlohmann::json::object();
  if (permissions.is_object()) {
    auto it = permissions.find(std::string(m.key));
    if (it != permissions.end() && it->is_object()) rights = *it;
  }
  return {flag(rights, "can_read"), m.has_write && flag(rights, "can_write"),
          m.has_edit && flag(rights, "can_edit"), m.has_delete && flag(rights, "can_delete")};
}

// The modules, in their fixed order and joined by ", ", where `wanted` sets a flag that the
// caller does not hold in the clinic; empty for an admin there.
template <typename Wanted>
core::result<std::string> beyond_own_rights(store::connection& conn, const rules::scope& s,
                                            const std::string& clinic_id, Wanted wanted) {
  if (s.is_admin(clinic_id)) return std::string();
  auto held = rules::own_rights(conn, s, clinic_id);
  if (!held) return std::move(held).err();
  std::string beyond;
  for (const auto& m : staff_modules()) {
    auto it = held->find(std::string(m.key));
    if (!rules::exceeds(wanted(m), it == held->end() ? rules::module_flags{} : it->second))
      continue;
    beyond += (beyond.empty() ? "" : ", ") + std::string(m.key);
  }
  return beyond;
}

// A refusal naming the modules that go beyond the caller's rights, or ok when none do.
core::status ceiling(const core::result<std::string>& beyond, const char* message) {
  if (!beyond) return beyond.err();
  if (beyond->empty()) return core::ok_v;
  core::error e = refusal(403, message);
  e.details = *beyond;
  return e;
}

// A non-admin gives only rights they hold themselves in the clinic.
core::status within_own_rights(store::connection& conn, service& svc,
                               const std::optional<auth::claims>& who, const std::string& clinic_id,
                               const nlohmann::json& permissions) {
  auto s = rules::resolve_scope(conn, svc.schema(), who);
  if (!s) return std::move(s).err();
  return ceiling(beyond_own_rights(conn, *s, clinic_id,
                                   [&](const staff_module& m) { return granted(permissions, m); }),
                 grant_ceiling);
}

// An error as the function answers it, with its detail text when it carries one.
function_answer fail_with_detail(const core::error& e) {
  if (e.details.is_string()) return fail(e.http_status, e.message, e.details.get<std::string>());
  return fail(e);
}

core::error store_error(core::error e) {
  if (e.code == "23505") return refusal(409, address_taken);
  return e;
}

// The clinic a caller adds staff to: their current clinic, where they are an admin or hold the
// staff module's write right.
core::result<std::string> staff_adder_clinic(store::connection& conn, service& svc,
                                             const std::optional<auth::claims>& who) {
  auto s = rules::resolve_scope(conn, svc.schema(), who);
  if (!s) return std::move(s).err();
  if (!s->current_clinic) return refusal(403, "You are not a member of a clinic.");
  if (s->is_admin(*s->current_clinic)) return *s->current_clinic;
  auto right = holds_staff_right(conn, *s->user_id, *s->current_clinic, "can_write");
  if (!right) return std::move(right).err();
  if (!*right) return refusal(403, "You do not have permission to add staff members.");
  return *s->current_clinic;
}

// The rights a member holds in a clinic through their staff rows there, as far as each
// module has the action.
core::result<std::map<std::string, rules::module_flags>> member_rights(
    store::connection& conn, const std::string& user_id, const std::string& clinic_id) {
  std::map<std::string, rules::module_flags> out;
  auto rows = conn.query("SELECT \"id\" FROM \"staff\" WHERE \"user_id\" = ? AND \"clinic_id\" = ?",
                         {user_id, clinic_id});
  if (!rows) return std::move(rows).err();
  for (const auto& row : rows->data) {
    auto held = rules::staff_rights(conn, rules::text_or_empty(row[0]));
    if (!held) return std::move(held).err();
    for (const auto& m : staff_modules()) {
      auto it = held->find(std::string(m.key));
      if (it == held->end()) continue;
      rules::module_flags& f = out[std::string(m.key)];
      f.can_read = f.can_read || it->second.can_read;
      f.can_write = f.can_write || (m.has_write && it->second.can_write);
      f.can_edit = f.can_edit || (m.has_edit && it->second.can_edit);
      f.can_delete = f.can_delete || (m.has_delete && it->second.can_delete);
    }
  }
  return out;
}

// Refused with `message` unless every right the member holds in the clinic is one the caller
// holds there too.
core::status member_within_own_rights(store::connection& conn, const rules::scope& caller,
                                      const std::string& user_id, const std::string& clinic_id,
                                      const char* message) {
  auto held = member_rights(conn, user_id, clinic_id);
  if (!held) return std::move(held).err();
  auto beyond = beyond_own_rights(conn, caller, clinic_id, [&](const staff_module& mod) {
    auto it = held->find(std::string(mod.key));
    return it == held->end() ? rules::module_flags{} : it->second;
  });
  return ceiling(beyond, message);
}

// A login's e-mail and password open every clinic it belongs to, so the caller may change
// them only when they manage the member in each of those clinics: an admin there, or a holder
// of the staff edit right for a member who is no admin there and whose rights there are all
// within the caller's own (else the new password would open more than the caller holds).
core::status may_change_login(store::connection& conn, const rules::scope& caller,
                              const std::string& user_id) {
  auto r = conn.query(
      "SELECT \"clinic_id\", \"role\" FROM \"clinic_members\" WHERE \"user_id\" = ?", {user_id});
  if (!r) return std::move(r).err();
  for (const auto& row : r->data) {
    const std::string clinic_id = rules::text_or_empty(row[0]);
    const rules::membership* m = caller.find(clinic_id);
    const bool manages =
        m != nullptr &&
        (m->role == "admin" || (m->staff_edit && rules::text_or_empty(row[1]) != "admin"));
    if (!manages)
      return refusal(403,
                     "This login is also used at another clinic, so its email and password "
                     "cannot be changed here.");
    if (auto st = member_within_own_rights(conn, caller, user_id, clinic_id, login_ceiling); !st)
      return st;
  }
  return core::ok_v;
}

// What a staff editor who is no admin may not change on their own row: role, access,
// sign-in e-mail, joining date and salary must come as stored. `row` is the stored staff row
// as update() reads it; `sets` and `email` the checked values of the body.
core::status keeps_own_terms(const nlohmann::json& b, const std::vector<store::value>& row,
                             const std::vector<std::pair<std::string, store::value>>& sets,
                             const std::optional<std::string>& email) {
  const core::error refused =
      refusal(403, "You cannot change your own role, access, email, joining date or salary.");
  if (b.contains("role") && rules::field_text(b, "role") != rules::text_of(row[2])) return refused;
  if (b.contains("is_active") && b["is_active"].get<bool>() != rules::truthy(row[3]))
    return refused;
  if (b.contains("email")) {
    auto stored = rules::text_of(row[5]);
    std::optional<std::string> kept =
        stored ? std::optional<std::string>(rules::lower_ascii(*stored)) : std::nullopt;
    if (kept && kept->empty()) kept.reset();
    if (email != kept) return refused;
  }
  const std::pair<const char*, std::size_t> fixed[] = {
      {"joined_on", 6}, {"monthly_salary", 7}, {"salary_pay_day", 8}};
  for (const auto& [key, index] : fixed)
    for (const auto& [column, value] : sets)
      if (column == key && !same_stored(value, row[index])) return refused;
  return core::ok_v;
}

}  // namespace

function_answer staff_accounts::manage(service& svc, const call& c) {
  if (!c.who) return fail(401, "Missing authorization header.");
  std::string action = rules::field_text(c.body, "action").value_or("");
  if (action == "create-staff-account") return create(svc, c);
  if (action == "update-staff") return update(svc, c);
  return fail(400, "Unknown action.");
}

function_answer staff_accounts::create(service& svc, const call& c) {
  if (!c.who) return fail(401, "Missing authorization header.");
  const nlohmann::json& b = c.body;
  auto email = auth::normalize_email(rules::field_text(b, "email").value_or(""));
  if (!email) return fail(400, "Please enter a valid email address.");
  std::string password = rules::field_text(b, "password").value_or("");
  if (utf8_chars(password) < min_password_chars)
    return fail(400, "Password must be at least 8 characters.");
  std::string name = trim(rules::field_text(b, "name").value_or(""));
  if (name.empty() || name.size() > 200) return fail(400, "Please enter the staff member's name.");
  std::string role = rules::field_text(b, "role").value_or("");
  if (!is_assignable_role(role)) return fail(400, "Invalid role.", role);
  auto username = optional_text(b, "username");
  auto phone = optional_text(b, "phone");
  auto signature = optional_text(b, "signature_url");
  if (!username || !phone || !signature)
    return fail(400, "username, phone and signature_url must be text.");
  nlohmann::json permissions = b.contains("permissions") ? b["permissions"] : nlohmann::json();
  if (!permissions.is_null() && !permissions.is_object()) return fail(400, "Invalid permissions.");

  // Only a caller who may add staff gets a password hashed for them; the right is checked
  // again in the writing transaction, since it may be taken away while the hash is made.
  auto allowed =
      svc.db().read([&](store::connection& conn) { return staff_adder_clinic(conn, svc, c.who); });
  if (!allowed) return fail(allowed.err());
  const std::string clinic_id = *allowed;

  auto hash = auth::hash_password(password);
  if (!hash) return fail(hash.err());
  std::string now = auth::timestamp_text(svc.now());

  struct made {
    std::string staff_id;
    std::string user_id;
  };
  auto created = svc.db().write([&](store::connection& conn) -> core::result<made> {
    auto still = staff_adder_clinic(conn, svc, c.who);
    if (!still) return std::move(still).err();
    if (*still != clinic_id) return refusal(409, "Your current clinic changed. Please try again.");
    if (auto within = within_own_rights(conn, svc, c.who, clinic_id, permissions); !within)
      return std::move(within).err();
    auto existing = auth::find_user_by_email(conn, *email);
    if (!existing) return std::move(existing).err();
    if (*existing) return refusal(409, address_taken);

    made out;
    out.user_id = auth::random_uuid();
    auth::user_record user{out.user_id, *email, *hash, name_metadata(name).dump(), now};
    if (auto s = auth::insert_user(conn, user, now); !s) return store_error(std::move(s).err());

    auto staff = conn.query(
        "INSERT INTO \"staff\" (\"user_id\", \"clinic_id\", \"name\", \"role\", \"email\", "
        "\"username\", \"phone\", \"signature_url\", \"is_active\") "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, 1) RETURNING \"id\"",
        {out.user_id, clinic_id, name, role, *email, *username, *phone, *signature});
    if (!staff) return std::move(staff).err();
    out.staff_id = rules::text_or_empty(staff->data.at(0).at(0));

    auto member = conn.execute(
        "INSERT INTO \"clinic_members\" (\"clinic_id\", \"user_id\", \"role\", \"is_current\") "
        "VALUES (?, ?, ?, 1)",
        {clinic_id, out.user_id, role});
    if (!member) return std::move(member).err();

    for (const auto& m : staff_modules()) {
      const rules::module_flags rights = granted(permissions, m);
      auto bit = [](bool v) { return store::value{std::int64_t{v ? 1 : 0}}; };
      auto row = conn.execute(
          "INSERT INTO \"staff_permissions\" (\"staff_id\", \"clinic_id\", \"module\", "
          "\"can_read\", \"can_write\", \"can_edit\", \"can_delete\", \"updated_at\") "
          "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
          {out.staff_id, clinic_id, std::string(m.key), bit(rights.can_read), bit(rights.can_write),
           bit(rights.can_edit), bit(rights.can_delete), now});
      if (!row) return std::move(row).err();
    }
    return out;
  });
  if (!created) return fail_with_detail(created.err());
  return ok_answer({{"staff_id", created->staff_id}, {"user_id", created->user_id}});
}

function_answer staff_accounts::update(service& svc, const call& c) {
  if (!c.who) return fail(401, "Missing authorization header.");
  const nlohmann::json& b = c.body;
  auto staff_id = rules::field_id(b, "staff_id");
  if (!staff_id || staff_id->empty()) return fail(400, "staff_id is required.");
  const catalog::table* staff_table = svc.schema().find("staff");
  if (staff_table == nullptr) return fail(core::internal("manage-staff: no staff table"));

  // The staff columns this action writes, each checked here; absent fields stay as stored.
  std::vector<std::pair<std::string, store::value>> sets;
  if (b.contains("name")) {
    std::string name = trim(rules::field_text(b, "name").value_or(""));
    if (name.empty() || name.size() > 200)
      return fail(400, "Please enter the staff member's name.");
    sets.emplace_back("name", name);
  }
  for (const char* key : {"username", "phone", "photo_url"}) {
    if (!b.contains(key)) continue;
    auto v = optional_text(b, key);
    if (!v) return fail(400, std::string(key) + " must be text.");
    sets.emplace_back(key, *v);
  }
  if (b.contains("is_active") && !b["is_active"].is_boolean())
    return fail(400, "is_active must be true or false.");
  if (b.contains("joined_on")) {
    auto v = catalog::encode_value(*staff_table->find("joined_on"), b["joined_on"]);
    if (!v) return fail(400, "Please enter a valid joining date.");
    sets.emplace_back("joined_on", *v);
  }
  if (b.contains("monthly_salary")) {
    const auto& v = b["monthly_salary"];
    if (!v.is_null() && (!v.is_number() || v.get<double>() < 0))
      return fail(400, "Salary must be 0 or more.");
    sets.emplace_back("monthly_salary",
                      v.is_null() ? store::value{} : store::value{v.get<double>()});
  }
  if (b.contains("salary_pay_day")) {
    const auto& v = b["salary_pay_day"];
    if (!v.is_null() &&
        (!v.is_number_integer() || v.get<std::int64_t>() < 1 || v.get<std::int64_t>() > 31))
      return fail(400, "Pay day must be between 1 and 31.");
    sets.emplace_back("salary_pay_day",
                      v.is_null() ? store::value{} : store::value{v.get<std::int64_t>()});
  }
  std::optional<std::string> email;
  if (b.contains("email") && !b["email"].is_null()) {
    if (!b["email"].is_string()) return fail(400, "Please enter a valid email address.");
    if (!trim(b["email"].get<std::string>()).empty()) {
      auto e = auth::normalize_email(b["email"].get<std::string>());
      if (!e) return fail(400, "Please enter a valid email address.");
      email = *e;
    }
  }
  std::optional<std::string> password_hash;
  if (b.contains("new_password") && !b["new_password"].is_null()) {
    std::string password = rules::field_text(b, "new_password").value_or("");
    if (utf8_chars(password) < min_password_chars)
      return fail(400, "Password must be at least 8 characters.");
    auto h = auth::hash_password(password);
    if (!h) return fail(h.err());
    password_hash = *h;
  }
  std::string now = auth::timestamp_text(svc.now());
  std::optional<std::string> login;  // the member's login, once read
  auth::session_cutoff ended;

  auto done = svc.db().write([&](store::connection& conn) -> core::status {
    auto s = rules::resolve_scope(conn, svc.schema(), c.who);
    if (!s) return std::move(s).err();
    auto row = conn.query(
        "SELECT s.\"user_id\", s.\"clinic_id\", s.\"role\", s.\"is_active\", u.\"email\", "
        "s.\"email\", s.\"joined_on\", s.\"monthly_salary\", s.\"salary_pay_day\" "
        "FROM \"staff\" AS s LEFT JOIN \"users\" AS u ON u.\"id\" = s.\"user_id\" "
        "WHERE s.\"id\" = ?",
        {*staff_id});
    if (!row) return std::move(row).err();
    if (row->data.empty()) return refusal(404, "Staff member not found.");
    auto user_id = rules::text_of(row->data[0][0]);
    login = user_id;
    std::string clinic_id = rules::text_or_empty(row->data[0][1]);
    std::string stored_role = rules::text_or_empty(row->data[0][2]);
    bool stored_active = rules::truthy(row->data[0][3]);
    std::string account_email = rules::text_or_empty(row->data[0][4]);

    const rules::membership* m = s->find(clinic_id);
    if (m == nullptr) return refusal(404, "Staff member not found.");
    bool caller_admin = m->role == "admin";
    if (!caller_admin && !m->staff_edit)
      return refusal(403, "You do not have permission to change staff members.");
    if (!caller_admin && user_id == s->user_id) {
      if (auto st = keeps_own_terms(b, row->data[0], sets, email); !st) return st;
    }

    bool owner_row = stored_role == "admin";
    std::string role = stored_role;
    if (b.contains("role")) {
      role = rules::field_text(b, "role").value_or("");
      if (owner_row && role != "admin") return refusal(403, "The owner's role cannot be changed.");
      if (!owner_row && !is_assignable_role(role)) {
        if (role == "admin") return refusal(403, "A staff member cannot be made an owner.");
        return refusal(400, "Invalid role.");
      }
    }
    if (b.contains("is_active")) {
      bool active = b["is_active"].get<bool>();
      if (owner_row && active != stored_active)
        return refusal(403, "The owner's access cannot be changed.");
      // A suspension ends the member's sessions (the schema's trigger stores it).
      if (stored_active && !active) ended.after_ms = svc.verifier().now_ms();
      // Giving access back gives the member's rights again: only within the caller's own.
      if (active && !stored_active && user_id && !caller_admin) {
        if (auto st = member_within_own_rights(conn, *s, *user_id, clinic_id, grant_ceiling); !st)
          return st;
      }
    }
    if (password_hash && !user_id)
      return refusal(400, "This staff member has no login to set a password for.");
    bool email_changes = email && user_id && *email != rules::lower_ascii(account_email);
    if (owner_row && !caller_admin && (email_changes || password_hash))
      return refusal(403, "Only the owner can change the owner's email or password.");
    if (email_changes || password_hash) {
      if (auto st = may_change_login(conn, *s, *user_id); !st) return st;
    }

    std::vector<std::pair<std::string, store::value>> all = sets;
    all.emplace_back("role", role);
    if (b.contains("is_active"))
      all.emplace_back("is_active", std::int64_t{b["is_active"].get<bool>() ? 1 : 0});
    if (b.contains("email"))
      all.emplace_back("email", email ? store::value{*email} : store::value{});
    std::string sql = "UPDATE \"staff\" SET ";
    std::vector<store::value> params;
    for (std::size_t i = 0; i < all.size(); ++i) {
      sql += (i ? ", \"" : "\"") + all[i].first + "\" = ?";
      params.push_back(all[i].second);
    }
    sql += " WHERE \"id\" = ?";
    params.emplace_back(*staff_id);
    if (auto w = conn.execute(sql, params); !w) return std::move(w).err();

    if (user_id) {
      auto member = conn.execute(
          "UPDATE \"clinic_members\" SET \"role\" = ? WHERE \"clinic_id\" = ? AND \"user_id\" = ?",
          {role, clinic_id, *user_id});
      if (!member) return std::move(member).err();
      if (email_changes) {
        auto w =
            conn.execute("UPDATE \"users\" SET \"email\" = ?, \"updated_at\" = ? WHERE \"id\" = ?",
                         {*email, now, *user_id});
        if (!w) return store_error(std::move(w).err());
      }
      if (password_hash) {
        if (auto w = auth::update_password_hash(conn, *user_id, *password_hash, now); !w) return w;
        // Whoever had the old password may hold a session: every one of them ends, as of now
        // on the clock access tokens are issued by, taken in the writer after every sign-in
        // written before.
        ended.after_ms = svc.verifier().now_ms();
        if (auto w = auth::end_sessions(conn, *user_id, "", ended.after_ms); !w) return w;
      }
    }
    return core::ok_v;
  });
  if (!done) return fail_with_detail(done.err());
  // The token check knows of ended sessions now rather than within its minute.
  if (login && ended.after_ms != 0) svc.verifier().sessions_ended(*login, ended);
  return ok_answer({{"ok", true}});
}

}  // namespace veltrano::functions
