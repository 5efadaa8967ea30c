/*
 * Moves overdue pending links to expired just before a read could show them as open. A read that
 * reaches the table looks for one stale link on a reader first and goes to the writer only when it
 * finds one.
 */
#include "consent/link_expiry.h"

#include <string>

#include "booking/clinic_clock.h"

namespace veltrano::consent {

core::status expire_pending_links(store::connection& writer, std::string_view now_text) {
  auto changed = writer.execute(
      "UPDATE \"consent_links\" SET \"status\" = 'expired' "
      "WHERE \"status\" = 'pending' AND \"expires_at\" <= ?",
      {std::string(now_text)});
  if (!changed) return std::move(changed).err();
  return core::ok_v;
}

bool reads_consent_links(const rest::checked_select& select) {
  if (select.table != nullptr && select.table->name == "consent_links") return true;
  // Embeds can hold embeds of their own, so the search recurses to any depth.
  for (const auto& output : select.outputs)
    if (output.embed && reads_consent_links(output.embed->select)) return true;
  return false;
}

core::result<bool> expire_before_read(store::database& db, const rest::checked_query& query,
                                      bool may_write) {
  if (!reads_consent_links(query.select)) return true;
  const std::string now = booking::utc_timestamp_text(booking::system_epoch_ms());
  auto stale = db.read([&](store::connection& c) {
    return c.query(
        "SELECT 1 FROM \"consent_links\" WHERE \"status\" = 'pending' AND \"expires_at\" <= ? "
        "LIMIT 1",
        {now});
  });
  if (!stale) return std::move(stale).err();
  if (stale->data.empty()) return true;
  // Waiting for the one writer would hold every connection of an event loop.
  if (!may_write) return false;
  // The row may have been signed or expired since the check above; the update tests the status
  // again and leaves such a row alone.
  auto expired = db.write([&](store::connection& c) { return expire_pending_links(c, now); });
  if (!expired) return std::move(expired).err();
  return true;
}

}  // namespace veltrano::consent
