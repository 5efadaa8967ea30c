#pragma once

#include <memory>

#include "core/settings.h"
#include "outbound/whatsapp_sender.h"

namespace veltrano::outbound {

// The HTTP provider when settings.whatsapp_url is set, else the log provider under
// <data>/whatsapp/.
std::unique_ptr<whatsapp_sender> make_whatsapp_sender(const core::settings& settings);

}  // namespace veltrano::outbound
