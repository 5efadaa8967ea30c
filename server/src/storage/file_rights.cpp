/*
 * Decides whether a caller may read, write or remove one stored file. The rights map entry for the
 * file supplies the grants for the action, and these are tried first against the caller's rights
 * in the clinic; ownership of the file is only a fallback.
 */
#include "storage/file_rights.h"

#include <string>

#include "rules/module_rights.h"

namespace veltrano::storage {

namespace {

// A file named after the caller's own staff row in the clinic: "<folder>/<staff id>-...".
bool own_file(const rules::scope& s, std::string_view folder, std::string_view path,
              std::string_view clinic_id) {
  const rules::membership* m = s.find(clinic_id);
  if (m == nullptr || !m->staff_id) return false;
  // The closing '-' keeps ids apart: staff id 12 gives "avatars/12-" for a folder "avatars", which
  // "avatars/123-a.png" does not match.
  const std::string prefix = std::string(folder) + "/" + *m->staff_id + "-";
  return path.size() > prefix.size() && path.starts_with(prefix);
}

}  // namespace

core::status check_file_right(const rules::scope& s, std::string_view bucket, std::string_view path,
                              std::string_view clinic_id, file_action action) {
  const rules::bucket_access* access = rules::access_of_file(bucket, path);
  // A file that no entry of the map covers is refused for every action.
  if (access == nullptr) return rules::permission_refused();
  const auto& grants = action == file_action::read    ? access->read
                       : action == file_action::write ? access->write
                                                      : access->remove;
  if (rules::grants_allow(grants, rules::rights_in(s, clinic_id))) return core::ok_v;
  // Ownership never grants a read; it opens writing and removal only where the entry sets
  // own_files.
  if (action != file_action::read && access->own_files &&
      own_file(s, access->folder, path, clinic_id))
    return core::ok_v;
  return rules::permission_refused();
}

}  // namespace veltrano::storage
