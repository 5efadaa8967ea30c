/*
 * Checks a client's WebSocket upgrade request and builds the response that accepts it. The check
 * should come first, since the response is built from whatever key it is given.
 */
#include "realtime/ws_handshake.h"

#include <openssl/evp.h>
#include <openssl/sha.h>

namespace veltrano::realtime::ws {

namespace {

// A client's key is base64 of 16 random bytes.
constexpr std::size_t max_key = 24;

// Tests the alphabet only, not the length or where the padding stands.
bool base64_text(std::string_view s) {
  for (char c : s) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    c == '+' || c == '/' || c == '=';
    if (!ok) return false;
  }
  return true;
}

}  // namespace

std::string accept_key(std::string_view client_key) {
  std::string input(client_key);
  input += "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
  unsigned char digest[SHA_DIGEST_LENGTH];
  unsigned int size = 0;
  // SHA-1 of a short buffer fails only when the library is broken; the client then refuses
  // the empty answer.
  if (!EVP_Digest(input.data(), input.size(), digest, &size, EVP_sha1(), nullptr)) return {};
  // The 20-byte digest encodes to 28 characters, and EVP_EncodeBlock adds a terminating zero, so
  // 29 bytes are needed. The count it returns leaves the zero out.
  unsigned char text[4 * ((SHA_DIGEST_LENGTH + 2) / 3) + 1];
  const int n = EVP_EncodeBlock(text, digest, static_cast<int>(size));
  return std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(n));
}

std::optional<handshake_refusal> check_handshake(std::string_view version, std::string_view key) {
  // The version is tested first, so a request wrong in both ways gets 426.
  if (version != "13") return handshake_refusal{426, "Only WebSocket version 13 is spoken here."};
  if (key.empty() || key.size() > max_key || !base64_text(key))
    return handshake_refusal{400, "The Sec-WebSocket-Key header is missing or malformed."};
  return std::nullopt;
}

std::string switching_protocols(std::string_view client_key) {
  std::string res =
      "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
      "Sec-WebSocket-Accept: ";
  res += accept_key(client_key);
  // The blank line ends the response's headers.
  res += "\r\n\r\n";
  return res;
}

}  // namespace veltrano::realtime::ws
