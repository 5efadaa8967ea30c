#pragma once

#include "auth/token_verifier.h"
#include "catalog/catalog.h"
#include "rest/change_sink.h"
#include "rest/delete_guard.h"
#include "rest/rpc_registry.h"
#include "store/database.h"

namespace veltrano::rest {

// Everything /rest/v1 needs; the app owns each part and keeps it alive while the server runs.
struct service {
  store::database& db;
  const catalog::catalog& schema;
  const auth::token_verifier& tokens;
  rpc_registry& procedures;
  change_sink& changes;
  delete_guard guard_delete = {};
};

}  // namespace veltrano::rest
