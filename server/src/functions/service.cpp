/*
 * Constructs the service, binding the shared dependencies by reference and taking over the key and
 * options.
 */
#include "functions/service.h"

namespace veltrano::functions {

// `stored_files_` is built from `options_`, not the moved-from `opts`, so `options_` must stay
// declared before it.
service::service(store::database& db, const catalog::catalog& schema,
                 const auth::token_verifier& verifier, outbound::mailer& mail,
                 outbound::whatsapp_sender& whatsapp, outbound::otp_provider& otp,
                 std::string code_key, options opts)
    : db_(db),
      schema_(schema),
      verifier_(verifier),
      mail_(mail),
      whatsapp_(whatsapp),
      otp_(otp),
      code_key_(std::move(code_key)),
      options_(std::move(opts)),
      stored_files_(options_.data_dir / "storage") {}

}  // namespace veltrano::functions
