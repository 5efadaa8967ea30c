#pragma once

// The WebSocket wire format, as a server speaks it: frames out are unmasked and whole, frames
// in are masked and may come in fragments. Pure: no sockets here.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace veltrano::realtime::ws {

enum class opcode : std::uint8_t {
  continuation = 0x0,
  text = 0x1,
  binary = 0x2,
  close = 0x8,
  ping = 0x9,
  pong = 0xA,
};

// Close codes this server sends.
inline constexpr std::uint16_t close_normal = 1000;
inline constexpr std::uint16_t close_protocol_error = 1002;
inline constexpr std::uint16_t close_bad_data = 1007;
inline constexpr std::uint16_t close_too_big = 1009;

// Appends one final, unmasked frame: its header, then the payload.
void append_frame(std::string& out, opcode op, std::string_view payload);
// The same for a payload given in two parts, written one after the other.
void append_frame(std::string& out, opcode op, std::string_view head, std::string_view tail);
// A close frame's payload: the code, then a reason of at most 123 bytes.
std::string close_payload(std::uint16_t code, std::string_view reason = {});

// What the reader found at the front of the bytes it was given.
struct frame_event {
  enum class kind {
    need_more,  // not a whole frame yet
    fragment,   // a piece of a message; its bytes are held until the last piece
    message,    // a whole data message: `payload`, text or binary
    ping,
    pong,
    close,  // the peer's close: `close_code` (1000 when it gave none)
    fail,   // a broken frame or message: close with `close_code`; read nothing more
  };
  kind what = kind::need_more;
  std::size_t consumed = 0;  // bytes of the input this event used
  bool text = false;
  std::string payload;
  std::uint16_t close_code = 0;
};

// Reads a client's frames one at a time, joining fragments into messages of at most
// `max_message` bytes and checking that text messages are well-formed UTF-8.
class frame_reader {
 public:
  explicit frame_reader(std::size_t max_message) : max_message_(max_message) {}

  // Reads the frame at the front of `in`; the caller drops `consumed` bytes and calls again.
  frame_event next(std::string_view in);

 private:
  std::size_t max_message_;
  bool in_message_ = false;
  bool message_text_ = false;
  std::string message_;
};

}  // namespace veltrano::realtime::ws
