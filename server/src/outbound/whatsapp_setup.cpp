/*
 * Hides the concrete senders behind one factory whose caller owns the result; only the URL
 * decides, so a token without a URL still gives the log sender.
 */
#include "outbound/whatsapp_setup.h"

#include "outbound/whatsapp_http.h"
#include "outbound/whatsapp_log.h"

namespace veltrano::outbound {

std::unique_ptr<whatsapp_sender> make_whatsapp_sender(const core::settings& settings) {
  if (!settings.whatsapp_url.empty())
    return std::make_unique<whatsapp_http>(
        whatsapp_http_options{settings.whatsapp_url, settings.whatsapp_token});
  return std::make_unique<whatsapp_log>(settings.data_dir / "whatsapp");
}

}  // namespace veltrano::outbound
