#pragma once

#include <string_view>

#include "framework/permissions.h"

namespace veltrano::framework {

// The origin of a page at the address: the application's own content only when the address
// belongs to the application scheme's origin, a remote page otherwise.
PageOrigin page_origin_of(std::string_view address);

}  // namespace veltrano::framework
