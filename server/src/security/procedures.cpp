/*
 * Binds the security handlers, which are plain functions taking the shared service, to the names
 * they are called by in the RPC registry.
 */
#include "security/procedures.h"

#include "security/master_password.h"
#include "security/recovery_contacts.h"

namespace veltrano::security {

void register_procedures(rest::rpc_registry& registry, service& svc) {
  using handler =
      core::result<nlohmann::json> (*)(service&, rest::rpc_context&, const nlohmann::json&);
  auto add = [&](const char* name, handler fn) {
    // The handler pointer is captured by value because it is a parameter of add and is gone once
    // add returns, while the registered callable is invoked later.
    registry.add(
        name,
        [&svc, fn](rest::rpc_context& ctx, const nlohmann::json& args) {
          return fn(svc, ctx, args);
        },
        false, rest::rpc_access::write);
  };
  add("verify_master_password", master_password::verify);
  add("set_master_password", master_password::set);
  add("verify_recovery_phone", recovery_contacts::verify_phone);
  add("verify_recovery_email", recovery_contacts::verify_email);
}

}  // namespace veltrano::security
