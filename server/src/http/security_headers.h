#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "http/message.h"

namespace veltrano::http {

// The content the client loads, and from where: its own scripts, styles, images, backend and
// change channel; map tiles and the address search from OpenStreetMap's services; nothing
// framing it but itself. Styles may be inline: printing writes its pages, style sheet and
// styled papers included, into a frame of its own.
inline constexpr std::string_view kContentSecurityPolicy =
    "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
    "img-src 'self' data: https://tile.openstreetmap.org; font-src 'self'; "
    "connect-src 'self' https://nominatim.openstreetmap.org; object-src 'none'; "
    "base-uri 'self'; form-action 'self'; frame-ancestors 'self'";

// Sets what every answer carries (a route's own value of one of them is replaced): the content
// policy, a referrer policy that gives other sites the origin alone (never a page's address,
// which may hold its token), geolocation for the app's own pages only, and, for an answer that
// goes out over HTTPS, Strict-Transport-Security.
void add_security_headers(header_list& headers, bool over_https);

// Whether a request came over HTTPS: this server speaks plain HTTP, so only the trusted proxy
// in front of it can say so, by its X-Forwarded-Proto.
bool arrived_over_https(bool from_trusted_proxy, std::string_view forwarded_proto);

// For a server whose site is reached over HTTPS only (`https_origin` set, "https://host[:port]"),
// the answer to a request that came over plain HTTP: a read is redirected to the same target
// there, anything else refused (its body, a password perhaps, has crossed in the clear already,
// and sent again it would cross once more). Nothing when the request may be answered as it is.
std::optional<response> plain_http_answer(std::string_view https_origin, bool over_https,
                                          std::string_view method, std::string_view target);

// The origin of an https:// site address ("https://host[:port]", without a path); empty for any
// other address.
std::string https_origin_of(std::string_view site_url);

}  // namespace veltrano::http
