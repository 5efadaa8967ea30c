#pragma once

#include <cstdint>
#include <string_view>

#include "core/result.h"
#include "store/connection.h"

namespace veltrano::storage {

// A clinic's stored files, uploads and reports together, stay within the server's limit. The
// running total of each clinic is a row of storage_clinic_totals, which triggers keep in step
// with storage_objects, so a write weighs the limit without adding up the clinic's files.

inline constexpr std::int64_t default_clinic_limit_bytes = 50'000'000'000;

// What the clinic may still store: the limit less what it stores now, never below 0.
core::result<std::int64_t> clinic_room(store::connection& c, std::string_view clinic_id,
                                       std::int64_t limit_bytes);

// Refuses (413) a write that grows the clinic's files by `growth` bytes past the limit; one that
// does not grow them (a smaller replacement) always passes.
core::status check_clinic_room(store::connection& c, std::string_view clinic_id,
                               std::int64_t growth, std::int64_t limit_bytes);

// The refusal of a write past the limit.
core::error clinic_full(std::int64_t limit_bytes);

}  // namespace veltrano::storage
