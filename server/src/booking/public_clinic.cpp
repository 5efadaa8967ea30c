/*
 * Finds one clinic row, by slug or by id, and reduces it to its id, its root's id and whether it
 * has a slug. Both lookups run the same query with a different condition. A clinic that is not
 * found is a success holding an empty optional; an error means the query failed.
 */
#include "booking/public_clinic.h"

#include "rules/stored_value.h"

namespace veltrano::booking {

namespace {

// `where` becomes part of the SQL text, so pass only a fixed fragment with one placeholder; `key`
// is bound to it.
core::result<std::optional<public_clinic>> first_clinic(store::connection& c,
                                                        std::string_view where,
                                                        std::string_view key) {
  auto r = c.query(std::string("SELECT \"id\", coalesce(\"parent_clinic_id\", \"id\"), "
                               "coalesce(\"slug\", '') <> '' FROM \"clinics\" WHERE ") +
                       std::string(where),
                   {std::string(key)});
  if (!r) return std::move(r).err();
  if (r->data.empty()) return std::optional<public_clinic>();
  const auto& row = r->data[0];
  return std::optional<public_clinic>(public_clinic{
      rules::text_or_empty(row[0]), rules::text_or_empty(row[1]), rules::truthy(row[2])});
}

}  // namespace

core::result<std::optional<public_clinic>> clinic_by_slug(store::connection& c,
                                                          std::string_view slug) {
  // Otherwise an empty slug would match a clinic whose stored slug is the empty string.
  if (slug.empty()) return std::optional<public_clinic>();
  return first_clinic(c, "\"slug\" = ?", slug);
}

core::result<std::optional<public_clinic>> clinic_by_id(store::connection& c, std::string_view id) {
  return first_clinic(c, "\"id\" = ?", id);
}

}  // namespace veltrano::booking
