#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "core/result.h"
#include "core/settings.h"

namespace veltrano::auth {

// The access-token signing secret: settings.jwt_secret when set, else
// server_secret(settings.data_dir, "jwt_secret").
core::result<std::string> load_or_create_secret(const core::settings& settings);

// A named server secret kept in <data_dir>/secrets/<name>: read when the file exists, else
// 32 random bytes as hex written there once (folder 0700, file 0600). Concurrent first calls
// agree on one value. `name` is lower-case letters, digits and '_' only. The value is never
// logged.
core::result<std::string> server_secret(const std::filesystem::path& data_dir,
                                        std::string_view name);

}  // namespace veltrano::auth
