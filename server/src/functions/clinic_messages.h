#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "core/result.h"
#include "functions/service.h"
#include "store/connection.h"

namespace veltrano::functions {

// Whether the clinic switched the event's WhatsApp messages off (a missing row counts as on).
core::result<bool> event_switched_off(store::connection& conn, const std::string& clinic_id,
                                      const std::string& event_key);

// The clinic's own sending number, when it sends from it.
core::result<std::optional<std::string>> own_sending_number(store::connection& conn,
                                                            const std::string& clinic_id);

// Sends one event message and writes its message_logs row; the answer is the provider's
// failure, if any (the log row is written either way).
core::status deliver_message(service& svc, const std::string& clinic_id,
                             const std::string& event_key, const std::string& recipient,
                             const nlohmann::json& variables,
                             const std::optional<std::string>& from);

}  // namespace veltrano::functions
