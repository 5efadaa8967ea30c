#pragma once

#include <cstdint>
#include <string>

namespace veltrano::store {

// The stored form of an instant, UTC "YYYY-MM-DDTHH:MM:SS.mmmZ", of `epoch_ms` milliseconds
// since the epoch; these sort and compare as text.
std::string instant_text(std::int64_t epoch_ms);

}  // namespace veltrano::store
