/*
 * Chooses the mail transport: a non-empty SMTP URL selects the network sender, and without one
 * messages become files in the data folder.
 */
#include "outbound/make_mailer.h"

#include "outbound/mail_drop.h"
#include "outbound/smtp_mailer.h"

namespace veltrano::outbound {

std::unique_ptr<mailer> make_mailer(const core::settings& settings) {
  if (!settings.smtp_url.empty()) {
    return std::make_unique<smtp_mailer>(smtp_options{settings.smtp_url, settings.smtp_user,
                                                      settings.smtp_password, settings.mail_from});
  }
  return std::make_unique<mail_drop>(settings.data_dir / "mail", settings.mail_from);
}

}  // namespace veltrano::outbound
