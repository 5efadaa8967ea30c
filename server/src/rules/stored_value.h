#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "store/value.h"

namespace veltrano::rules {

// The text of a cell; nullopt for NULL and non-text cells.
std::optional<std::string> text_of(const store::value& v);
std::string text_or_empty(const store::value& v);
// True for a stored boolean 1 (any non-zero number).
bool truthy(const store::value& v);
std::string lower_ascii(std::string_view s);

}  // namespace veltrano::rules
