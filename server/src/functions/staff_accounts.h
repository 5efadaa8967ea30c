#pragma once

#include "functions/function_answer.h"
#include "functions/service.h"

namespace veltrano::functions {

// "manage-staff": staff sign-in accounts, made and changed by the clinic's owner or by
// holders of the staff module's rights.
class staff_accounts {
 public:
  static constexpr std::size_t min_password_chars = 8;

  // Dispatches on the body's `action`.
  static function_answer manage(service& svc, const call& c);

  // "create-staff-account" {email, password, name, role, username, phone, signature_url,
  // permissions}: the caller is an admin of their current clinic or holds the staff module's
  // write right there. In one transaction: the sign-in account, the staff row, the membership
  // and the 15 permission rows. {staff_id, user_id}.
  static function_answer create(service& svc, const call& c);

  // "update-staff" {staff_id, name, email, username, phone, role, is_active, joined_on,
  // monthly_salary, salary_pay_day, photo_url, new_password?}: the caller is an admin of the
  // member's clinic or holds the staff module's edit right there. Writes the given fields,
  // keeps the membership's role equal, changes the account's e-mail and password (ending
  // the member's sessions). {ok: true}.
  static function_answer update(service& svc, const call& c);
};

}  // namespace veltrano::functions
