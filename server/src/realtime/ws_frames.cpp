/*
 * Writes server frames and reads client frames from a byte buffer. The reader judges the header
 * before waiting for the payload, then unmasks it and either returns a control frame at once or
 * adds the data to the message being joined. That message, its type and whether one is open
 * persist between calls, so each connection needs its own reader, fed in order. Asking for more
 * bytes consumes nothing and changes no state.
 */
#include "realtime/ws_frames.h"

#include "core/utf8.h"

namespace veltrano::realtime::ws {

namespace {

constexpr std::size_t max_control_payload = 125;

frame_event failure(std::uint16_t code) {
  frame_event e;
  e.what = frame_event::kind::fail;
  e.close_code = code;
  return e;
}

bool is_control(unsigned op) {
  return op >= 0x8;
}

bool known_opcode(unsigned op) {
  return op <= 0x2 || (op >= 0x8 && op <= 0xA);
}

// Codes a peer may put in a close frame.
bool valid_close_code(std::uint16_t code) {
  return (code >= 1000 && code <= 1003) || (code >= 1007 && code <= 1014) ||
         (code >= 3000 && code <= 4999);
}

}  // namespace

void append_frame(std::string& out, opcode op, std::string_view payload) {
  append_frame(out, op, payload, {});
}

void append_frame(std::string& out, opcode op, std::string_view head, std::string_view tail) {
  out.push_back(static_cast<char>(0x80 | static_cast<unsigned>(op)));
  const std::size_t n = head.size() + tail.size();
  // Picks the shortest length form. 5 bytes take one length byte, 300 become 126, 1, 44, and 65536
  // becomes 127 followed by eight bytes, highest first. The mask bit stays clear in each form.
  if (n < 126) {
    out.push_back(static_cast<char>(n));
  } else if (n <= 0xFFFF) {
    out.push_back(static_cast<char>(126));
    out.push_back(static_cast<char>(n >> 8));
    out.push_back(static_cast<char>(n & 0xFF));
  } else {
    out.push_back(static_cast<char>(127));
    for (int shift = 56; shift >= 0; shift -= 8)
      out.push_back(static_cast<char>((static_cast<std::uint64_t>(n) >> shift) & 0xFF));
  }
  out.append(head).append(tail);
}

std::string close_payload(std::uint16_t code, std::string_view reason) {
  std::string p;
  p.push_back(static_cast<char>(code >> 8));
  p.push_back(static_cast<char>(code & 0xFF));
  // The code takes two of the 125 bytes a control frame may carry, so the reason is cut at 123.
  p.append(reason.substr(0, max_control_payload - 2));
  return p;
}

frame_event frame_reader::next(std::string_view in) {
  if (in.size() < 2) return {};
  const auto b0 = static_cast<unsigned char>(in[0]);
  const auto b1 = static_cast<unsigned char>(in[1]);
  const bool fin = b0 & 0x80;
  const unsigned op = b0 & 0x0F;
  // No extension was agreed, so the reserved bits stay clear; a client always masks.
  if ((b0 & 0x70) != 0 || !known_opcode(op) || !(b1 & 0x80)) return failure(close_protocol_error);

  std::size_t header = 2;
  std::uint64_t length = b1 & 0x7F;
  if (length == 126) {
    if (in.size() < 4) return {};
    length = (static_cast<std::uint64_t>(static_cast<unsigned char>(in[2])) << 8) |
             static_cast<unsigned char>(in[3]);
    header = 4;
  } else if (length == 127) {
    if (in.size() < 10) return {};
    length = 0;
    for (std::size_t i = 2; i < 10; ++i) length = (length << 8) | static_cast<unsigned char>(in[i]);
    // The top bit of a 64-bit length must be clear.
    if (length >> 63) return failure(close_protocol_error);
    header = 10;
  }
  if (is_control(op) && (!fin || length > max_control_payload))
    return failure(close_protocol_error);
  if (!is_control(op)) {
    // A continuation needs an open message, and a new text or binary frame may not start inside
    // one.
    if (op == 0 && !in_message_) return failure(close_protocol_error);
    if (op != 0 && in_message_) return failure(close_protocol_error);
    const std::size_t held = op == 0 ? message_.size() : 0;
    // Each piece passed this test, so held never exceeds the limit and the subtraction cannot
    // wrap. With a limit of 1000 and 600 held, a piece of 401 is refused from its header alone,
    // before its payload is buffered.
    if (length > max_message_ - held) return failure(close_too_big);
  }
  const std::size_t mask_at = header;
  header += 4;
  // The header size is tested first, so the subtraction cannot go below zero.
  if (in.size() < header || in.size() - header < length) return {};

  frame_event e;
  e.consumed = header + static_cast<std::size_t>(length);
  std::string payload(in.substr(header, static_cast<std::size_t>(length)));
  for (std::size_t i = 0; i < payload.size(); ++i) payload[i] ^= in[mask_at + (i % 4)];

  // Control frames return from here without touching the joined message, so a ping between two
  // fragments does not disturb it.
  switch (static_cast<opcode>(op)) {
    case opcode::ping:
      e.what = frame_event::kind::ping;
      e.payload = std::move(payload);
      return e;
    case opcode::pong:
      e.what = frame_event::kind::pong;
      return e;
    case opcode::close: {
      e.what = frame_event::kind::close;
      e.close_code = close_normal;
      // A close payload is either empty or starts with a two-byte code, so a single byte is an
      // error.
      if (payload.size() == 1) return failure(close_protocol_error);
      if (payload.size() >= 2) {
        const auto code = static_cast<std::uint16_t>((static_cast<unsigned char>(payload[0]) << 8) |
                                                     static_cast<unsigned char>(payload[1]));
        if (!valid_close_code(code) || !core::utf8_code_points(std::string_view(payload).substr(2)))
          return failure(close_protocol_error);
        e.close_code = code;
      }
      return e;
    }
    default:
      break;
  }

  if (op != 0) {
    in_message_ = true;
    // Continuation frames carry no type, so the first frame's type is kept for the whole message.
    message_text_ = op == static_cast<unsigned>(opcode::text);
    message_.clear();
  }
  message_ += payload;
  if (!fin) {
    e.what = frame_event::kind::fragment;
    return e;
  }
  in_message_ = false;
  // Checked on the joined text, because a character may be split between two fragments.
  if (message_text_ && !core::utf8_code_points(message_)) {
    auto f = failure(close_bad_data);
    f.consumed = e.consumed;
    return f;
  }
  e.what = frame_event::kind::message;
  e.text = message_text_;
  e.payload = std::move(message_);
  // A moved-from string has no specified content, and the size test for later pieces counts on
  // this one being empty.
  message_.clear();
  return e;
}

}  // namespace veltrano::realtime::ws
