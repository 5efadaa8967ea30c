#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace veltrano::auth {

// `n` bytes from the operating system's random source (libsodium).
std::string random_bytes(std::size_t n);
// A random RFC 4122 version 4 UUID in lower case.
std::string random_uuid();
std::string to_hex(std::string_view bytes);
// Raw 32-byte HMAC-SHA-256 of `message` under `key`.
std::string hmac_sha256(std::string_view key, std::string_view message);
// Lower-case hex SHA-256, the stored form of refresh and recovery tokens.
std::string sha256_hex(std::string_view data);
// Compares in time that depends only on the lengths.
bool constant_time_equal(std::string_view a, std::string_view b);

}  // namespace veltrano::auth
