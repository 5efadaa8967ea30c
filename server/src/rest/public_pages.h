#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"
#include "store/connection.h"

namespace veltrano::rest {

// What a procedure of the clinics' public pages (booking and consent signing), called without
// sign-in, is for: the clinic it names by slug, id or consent link, as its root (the branches'
// pages count with their clinic's).
struct public_page_call {
  std::string root_clinic;
};

// Whether `procedure` is one of those pages'; and whether it is one of their quick look-ups
// rather than a write that may send or store more.
bool is_public_page_procedure(std::string_view procedure);
bool is_quick_public_page_procedure(std::string_view procedure);
// The call's clinic, by one indexed read; nothing when it is not such a procedure, lacks an
// argument it cannot do without (checked before any read) or names no clinic there is (a
// made-up slug or token).
core::result<std::optional<public_page_call>> public_page_clinic(store::connection& c,
                                                                 std::string_view procedure,
                                                                 const nlohmann::json& args);

}  // namespace veltrano::rest
