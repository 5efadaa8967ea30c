#pragma once

#include <string_view>

#include "core/result.h"
#include "rest/checked_query.h"
#include "store/connection.h"
#include "store/database.h"

namespace veltrano::consent {

// Marks every pending consent link whose `expires_at` is not after `now_text` (a stored UTC
// instant) as "expired". Runs on the writer, inside the caller's transaction if any.
core::status expire_pending_links(store::connection& writer, std::string_view now_text);

// True when the query reads consent_links, as its table or through an embed.
bool reads_consent_links(const rest::checked_select& select);

// Before a read that reaches consent_links: expires the stale pending links, taking the writer
// only when a reader finds one (so reads stay cheap when none is stale). Answers false, having
// written nothing, when one is stale and `may_write` is false: the read must run again where
// it may wait for the writer.
core::result<bool> expire_before_read(store::database& db, const rest::checked_query& query,
                                      bool may_write);

}  // namespace veltrano::consent
