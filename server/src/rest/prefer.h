#pragma once

#include <string_view>

namespace veltrano::rest {

// The options of a request's `Prefer` header that table requests honour; unknown tokens are
// ignored, as the header is advisory.
struct prefer {
  bool representation = false;    // return=representation
  bool count_exact = false;       // count=exact
  bool merge_duplicates = false;  // resolution=merge-duplicates
};

prefer parse_prefer(std::string_view header);

}  // namespace veltrano::rest
