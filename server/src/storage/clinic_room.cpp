/*
 * Weighs a clinic's stored bytes against the server's limit before a write. check_clinic_room asks
 * clinic_room for the space left and turns a lack of it into the clinic_full refusal, while a
 * failed query is passed on as its own error.
 */
#include "storage/clinic_room.h"

#include <algorithm>
#include <string>

namespace veltrano::storage {

core::result<std::int64_t> clinic_room(store::connection& c, std::string_view clinic_id,
                                       std::int64_t limit_bytes) {
  auto found = c.query(R"(SELECT "bytes" FROM "storage_clinic_totals" WHERE "clinic_id" = ?)",
                       {std::string(clinic_id)});
  if (!found) return std::move(found).err();
  // A clinic without a total row, or with a total that is not an integer, counts as storing
  // nothing and has the whole limit.
  std::int64_t stored = 0;
  if (!found->data.empty())
    if (const auto* n = std::get_if<std::int64_t>(&found->data[0][0])) stored = *n;
  // The total may exceed the limit, for example after the limit is lowered; the room is then 0,
  // not negative.
  return std::max<std::int64_t>(0, limit_bytes - stored);
}

core::status check_clinic_room(store::connection& c, std::string_view clinic_id,
                               std::int64_t growth, std::int64_t limit_bytes) {
  // Answered before the query, so a replacement of equal or smaller size passes even for a clinic
  // already over its limit.
  if (growth <= 0) return core::ok_v;
  auto room = clinic_room(c, clinic_id, limit_bytes);
  if (!room) return std::move(room).err();
  if (growth > *room) return clinic_full(limit_bytes);
  return core::ok_v;
}

core::error clinic_full(std::int64_t limit_bytes) {
  // Decimal units, whole numbers only: 50'000'000'000 reads "50 GB", and a limit below 1'000'000
  // stays in bytes.
  std::string limit = std::to_string(limit_bytes) + " bytes";
  if (limit_bytes >= 1'000'000'000)
    limit = std::to_string(limit_bytes / 1'000'000'000) + " GB";
  else if (limit_bytes >= 1'000'000)
    limit = std::to_string(limit_bytes / 1'000'000) + " MB";
  return core::payload_too_large("This clinic's stored files would pass its limit of " + limit +
                                 ". Remove files it no longer needs, or ask the server's "
                                 "operator to raise the limit.");
}

}  // namespace veltrano::storage
