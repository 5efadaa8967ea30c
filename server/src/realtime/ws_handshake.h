#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace veltrano::realtime::ws {

// Sec-WebSocket-Accept for a client's Sec-WebSocket-Key.
std::string accept_key(std::string_view client_key);

// Why an upgrade request cannot become a WebSocket: the status and message to answer with.
struct handshake_refusal {
  unsigned status;
  std::string message;
};

// Checks the WebSocket headers of an upgrade request (its method, Connection and Upgrade
// headers are checked where upgrades are routed); nullopt when it may proceed.
std::optional<handshake_refusal> check_handshake(std::string_view version, std::string_view key);

// The 101 answer that turns the connection into a WebSocket.
std::string switching_protocols(std::string_view client_key);

}  // namespace veltrano::realtime::ws
