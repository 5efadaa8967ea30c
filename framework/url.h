#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "framework/expected.h"

namespace veltrano::framework {

// An absolute address of the form scheme://host[:port][/path][?query][#fragment].
struct Url {
  std::string scheme;
  std::string host;
  std::optional<std::uint16_t> port;
  std::string path;  // always begins with "/"; "/" when the address has none
  std::string query_and_fragment;

  std::string text() const;
  // scheme://host[:port], the origin a page of this address belongs to.
  std::string origin() const;
};

// Parses an absolute address; anything that is not one gives an error naming the fault.
Expected<Url> parse_url(std::string_view text);

}  // namespace veltrano::framework
