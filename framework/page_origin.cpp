/*
 * Classifies a page by comparing its parsed URL's origin with the application scheme's; an address
 * that does not parse counts as remote.
 */
#include "framework/page_origin.h"

#include "framework/scheme_handler.h"
#include "framework/url.h"

namespace veltrano::framework {

PageOrigin page_origin_of(std::string_view address) {
  const auto url = parse_url(address);
  if (url.ok() && url.value().origin() == app_scheme_origin) return PageOrigin::application();
  return PageOrigin::remote(std::string(address));
}

}  // namespace veltrano::framework
