#pragma once

#include <memory>

#include "core/settings.h"
#include "outbound/mailer.h"

namespace veltrano::outbound {

// SMTP when settings.smtp_url is set, else the mail drop under <data>/mail/.
std::unique_ptr<mailer> make_mailer(const core::settings& settings);

}  // namespace veltrano::outbound
