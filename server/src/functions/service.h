#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "auth/time_text.h"
#include "auth/token_verifier.h"
#include "catalog/catalog.h"
#include "outbound/mailer.h"
#include "outbound/otp_provider.h"
#include "outbound/whatsapp_sender.h"
#include "storage/clinic_room.h"
#include "storage/file_tree.h"
#include "store/database.h"

namespace veltrano::functions {

// The limits of the functions' callers (counts per window of seconds).
struct function_limits {
  int signup_per_address_minute = 1;
  int signup_per_address_hour = 5;
  int signup_per_client_hour = 10;
  int signup_verify_per_client_hour = 30;
  int verification_email_per_address_minute = 1;
  int verification_email_per_user_hour = 5;
  int whatsapp_per_clinic_hour = 300;
  int whatsapp_per_recipient_event_hour = 5;
  int whatsapp_anonymous_per_client_hour = 20;
  int otp_send_per_identifier_minute = 1;
  int otp_send_per_identifier_hour = 5;
  int otp_send_per_client_hour = 10;
  int otp_verify_per_client_hour = 30;
};

// One call of a function: the verified caller (none when anonymous), the JSON object body,
// the client's address, when it arrived and whether its client has gone (null: not watched).
struct call {
  std::optional<auth::claims> who;
  nlohmann::json body = nlohmann::json::object();
  std::string client_address;
  std::chrono::steady_clock::time_point arrived = std::chrono::steady_clock::now();
  std::shared_ptr<const std::atomic<bool>> gone = nullptr;
};

// What the functions share: the store, the schema, the token check, the outbound layer, the
// code-digest key and the clock. Everything referenced must outlive the service.
class service {
 public:
  struct options {
    std::function<std::int64_t()> now = auth::unix_now;  // seconds since the epoch
    function_limits limits;
    std::filesystem::path data_dir = "data";  // report files go under <data>/storage/
    // How long a report may read, from the call's arrival, as a table read may.
    std::chrono::milliseconds read_budget{30'000};
    // What a clinic's stored files, reports among them, may take together.
    std::int64_t clinic_storage_bytes = storage::default_clinic_limit_bytes;
  };

  // `code_key` is the server secret verification codes are digested under; the security
  // procedures must use the same one.
  service(store::database& db, const catalog::catalog& schema, const auth::token_verifier& verifier,
          outbound::mailer& mail, outbound::whatsapp_sender& whatsapp, outbound::otp_provider& otp,
          std::string code_key, options opts);

  store::database& db() { return db_; }
  const catalog::catalog& schema() const { return schema_; }
  const auth::token_verifier& verifier() const { return verifier_; }
  outbound::mailer& mail() { return mail_; }
  outbound::whatsapp_sender& whatsapp() { return whatsapp_; }
  outbound::otp_provider& otp() { return otp_; }
  const std::string& code_key() const { return code_key_; }
  const function_limits& limits() const { return options_.limits; }
  std::int64_t now() const { return options_.now(); }
  const std::filesystem::path& data_dir() const { return options_.data_dir; }
  std::chrono::milliseconds read_budget() const { return options_.read_budget; }
  std::int64_t clinic_storage_bytes() const { return options_.clinic_storage_bytes; }
  // <data>/storage/, held open from the service's start.
  const storage::file_tree& stored_files() const { return stored_files_; }

 private:
  store::database& db_;
  const catalog::catalog& schema_;
  const auth::token_verifier& verifier_;
  outbound::mailer& mail_;
  outbound::whatsapp_sender& whatsapp_;
  outbound::otp_provider& otp_;
  std::string code_key_;
  options options_;
  storage::file_tree stored_files_;
};

}  // namespace veltrano::functions
