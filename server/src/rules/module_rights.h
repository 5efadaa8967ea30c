#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace veltrano::rules {

struct scope;

// Module rights: every staff member holds, per module, four rights (staff_permissions rows);
// admins hold all of them. The server checks them on every table read and write and every
// signed-in procedure and function, through the one map below (server/PROTOCOL.md lists it).

enum class right : std::uint8_t { read, write, edit, remove };

// The 15 modules, in the order of the staff screens.
inline constexpr std::array<std::string_view, 15> permission_modules{
    "dashboard", "appointments", "patients", "doctors",       "finance",
    "vendors",   "inventory",    "inbox",    "reports",       "marketing",
    "staff",     "lab",          "settings", "consent_forms", "verification"};

std::optional<std::size_t> module_index(std::string_view module);

// What a caller holds in one clinic.
struct module_rights {
  bool member = false;  // a member of the clinic (or, for root-filed rows, of one of its branches)
  bool admin = false;   // holds every right
  std::uint64_t bits = 0;  // bit module * 4 + right

  void grant(std::size_t module, right r) {
    bits |= std::uint64_t{1} << (module * 4 + static_cast<std::size_t>(r));
  }
  bool holds(std::size_t module, right r) const {
    return admin ||
           (member && (bits >> (module * 4 + static_cast<std::size_t>(r)) & std::uint64_t{1}) != 0);
  }
  void merge(const module_rights& other) {
    member = member || other.member;
    admin = admin || other.admin;
    bits |= other.bits;
  }
};

// One way into a table action or a call: a module's right, membership alone (module "member")
// or being signed in (module "signed_in"); for the last two the row rules and privilege rules
// decide the rest. `only_columns`, for updates, is
// the whole of what the grant lets change: a screen that writes outside its own module gets
// exactly that write.
struct grant {
  std::string_view module;
  right needs = right::read;
  std::vector<std::string_view> only_columns = {};
};

// Who may read, insert, update and delete the rows of one table. An empty list: no client may.
struct table_access {
  std::string_view table;
  std::vector<grant> read, insert, update, remove;
};

// Who may use one signed-in procedure or function. Public calls are listed with no grants.
struct call_access {
  std::string_view name;
  std::vector<grant> grants;
  bool anonymous = false;
};

// Who may read (signed in) and write the files of one storage bucket, or of one folder of it:
// the module whose screens upload there.
struct bucket_access {
  std::string_view bucket;
  std::string_view folder;  // empty: the whole bucket; else the paths under "<folder>/"
  std::vector<grant> read, write, remove;  // write: a new file or a replacement
  // A member also writes the files named after their own staff row ("<folder>/<staff id>-..."),
  // as their profile page stores them.
  bool own_files = false;
};

// Every table the table API reaches, every procedure and function, and every bucket.
const std::vector<table_access>& table_access_map();
const std::vector<call_access>& call_access_map();
const std::vector<bucket_access>& bucket_access_map();
const table_access* access_of_table(std::string_view table);
const call_access* access_of_call(std::string_view name);
// The entry of a stored file: its folder's, else its bucket's; null when the map has neither
// (no client may write it).
const bucket_access* access_of_file(std::string_view bucket, std::string_view path);

// The caller's rights over rows filed under `clinic_id`: their membership there, and with
// `root_filed` also the memberships of the clinic's branches (root-filed rows are shared by a
// root and its branches).
module_rights rights_in(const scope& s, std::string_view clinic_id, bool root_filed = false);

// Whether one of `grants` lets a caller holding `r` do the action; for an update, `changed`
// lists the columns the write changes.
bool grants_allow(const std::vector<grant>& grants, const module_rights& r,
                  const std::vector<std::string_view>& changed = {});

// The refusal of a missing right: 42501 "You do not have permission to do this.".
core::error permission_refused();

// The one check a procedure or function makes before it acts on `clinic_id`: ok when the
// caller holds a right that the map lists for call `name` in that clinic (admins hold all),
// else permission_refused(). A name missing from the map is a programming error (500), so
// every new procedure is added to the map first, e.g.
//   if (auto st = require_call_right(scope, clinic_id, "record_invoice_payment"); !st.ok())
//     return st.err();
core::status require_call_right(const scope& s, std::string_view clinic_id, std::string_view name,
                                bool root_filed = false);

}  // namespace veltrano::rules
