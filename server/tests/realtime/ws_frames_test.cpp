/*
 * Exercises the reading and writing of WebSocket frames and the handshake checks on strings in
 * memory, with no socket. Client frames are built by hand, broken ones included, and fed to a
 * frame_reader in pieces of a chosen size; the events collected up to a close, a failure or the
 * end of the bytes are then compared. The writing and handshake functions are called directly.
 */
#include "realtime/ws_frames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "realtime/ws_handshake.h"

namespace veltrano::realtime::ws {
namespace {

using kind = frame_event::kind;

// A client frame: masked, as every client sends them.
std::string client_frame(unsigned first_byte, std::string_view payload,
                         std::string_view mask = "\x11\x22\x33\x44") {
  // The first byte holds the final-frame bit, the reserved bits and the opcode, and is taken
  // unchecked so that tests can build invalid frames. 0x81 is a complete text frame, 0x01 a text
  // frame with more to follow, and 0xC1 sets a reserved bit.
  std::string f;
  f.push_back(static_cast<char>(first_byte));
  const std::size_t n = payload.size();
  // Bit 0x80 of the second byte marks the frame as masked. Lengths below 126 fit beside it; 126
  // announces two length bytes and 127 eight, high byte first. A payload of 300 gives 126 and then
  // 0x01 0x2C.
  if (n < 126) {
    f.push_back(static_cast<char>(0x80 | n));
  } else if (n <= 0xFFFF) {
    f.push_back(static_cast<char>(0x80 | 126));
    f.push_back(static_cast<char>(n >> 8));
    f.push_back(static_cast<char>(n & 0xFF));
  } else {
    f.push_back(static_cast<char>(0x80 | 127));
    for (int shift = 56; shift >= 0; shift -= 8)
      f.push_back(static_cast<char>((n >> shift) & 0xFF));
  }
  f.append(mask);
  // The mask repeats every four bytes, so it must hold at least four when there is a payload. The
  // same XOR undoes it: 'h' (0x68) with 0x11 becomes 0x79, and 0x79 with 0x11 is 'h' again.
  for (std::size_t i = 0; i < n; ++i) f.push_back(static_cast<char>(payload[i] ^ mask[i % 4]));
  return f;
}

// Every event a reader finds in `bytes`, fed in pieces of `step` bytes as a socket might.
std::vector<frame_event> read_all(const std::string& bytes, std::size_t step,
                                  std::size_t max_message = 1024) {
  frame_reader reader(max_message);
  std::vector<frame_event> events;
  std::string held;
  // step must be above zero, or the loop would never advance. The last piece may be shorter.
  for (std::size_t at = 0; at < bytes.size(); at += step) {
    held += bytes.substr(at, step);
    // One piece can complete several frames, so the reader is asked until it needs more.
    // Unconsumed bytes stay in held and are offered again with the next piece.
    for (;;) {
      auto e = reader.next(held);
      if (e.what == kind::need_more) break;
      held.erase(0, e.consumed);
      // Worked out before the event is moved away. Nothing after a close or a failure is read.
      const bool stop = e.what == kind::fail || e.what == kind::close;
      events.push_back(std::move(e));
      if (stop) return events;
    }
  }
  return events;
}

TEST(WebSocketFrames, ReadsMessagesWholeAndInPiecesAlike) {
  const std::string big(70000, 'b');
  const std::string bytes = client_frame(0x81, R"({"type":"ping"})") +             // whole text
                            client_frame(0x01, "he") + client_frame(0x89, "hb") +  // ping between
                            client_frame(0x00, "ll") + client_frame(0x80, "o") +   // fragments
                            client_frame(0x82, std::string(300, 'x')) +            // 16-bit length
                            client_frame(0x8A, "") + client_frame(0x82, big) +     // 64-bit length
                            client_frame(0x88, std::string("\x03\xE8", 2) + "bye");
  // Everything at once, then single bytes, which split each header, length and mask, then sevens,
  // which cut frames at varying places.
  for (std::size_t step : {bytes.size(), std::size_t{1}, std::size_t{7}}) {
    SCOPED_TRACE(step);
    std::vector<frame_event> events;
    // The limit is raised because the 70,000-byte message exceeds the default of 1024. Nine frames
    // leave seven events, as "he", "ll" and "o" make one message.
    for (auto& e : read_all(bytes, step, 100000))
      if (e.what != kind::fragment) events.push_back(std::move(e));
    ASSERT_EQ(events.size(), 7u);
    EXPECT_EQ(events[0].what, kind::message);
    EXPECT_TRUE(events[0].text);
    EXPECT_EQ(events[0].payload, R"({"type":"ping"})");
    // The ping comes out before "hello" although it arrived after "he": a control frame does not
    // wait for the message around it.
    EXPECT_EQ(events[1].what, kind::ping);
    EXPECT_EQ(events[1].payload, "hb");
    EXPECT_EQ(events[2].payload, "hello");
    EXPECT_EQ(events[3].payload, std::string(300, 'x'));
    EXPECT_FALSE(events[3].text);
    EXPECT_EQ(events[4].what, kind::pong);
    EXPECT_EQ(events[5].what, kind::message);
    EXPECT_EQ(events[5].payload, big);
    EXPECT_EQ(events[6].what, kind::close);
    // The close payload starts with the code, high byte first: 0x03 0xE8 is 3 * 256 + 232 = 1000.
    EXPECT_EQ(events[6].close_code, 1000);
  }
}

TEST(WebSocketFrames, RefusesBrokenFramesWithTheirCloseCode) {
  std::string unmasked = "\x81\x02hi";
  // Some cases sit just past a limit: a ping of 126 bytes where 125 are allowed, a message of 1025
  // where read_all allows 1024, and two fragments of 600 that only together exceed it. 0x03 0xEC
  // is 1004, a reserved code. The overlong character is split between fragments, so the UTF-8
  // check has to span them.
  struct test_case {
    const char* name;
    std::string bytes;
    std::uint16_t code;
  } cases[] = {
      {"unmasked", unmasked, close_protocol_error},
      {"reserved bit", client_frame(0xC1, "hi"), close_protocol_error},
      {"unknown opcode", client_frame(0x83, "hi"), close_protocol_error},
      {"fragmented ping", client_frame(0x09, "hi"), close_protocol_error},
      {"long ping", client_frame(0x89, std::string(126, 'p')), close_protocol_error},
      {"continuation first", client_frame(0x80, "hi"), close_protocol_error},
      {"message inside a message", client_frame(0x01, "a") + client_frame(0x81, "b"),
       close_protocol_error},
      {"one-byte close", client_frame(0x88, "\x03"), close_protocol_error},
      {"reserved close code", client_frame(0x88, std::string("\x03\xEC", 2)), close_protocol_error},
      {"bad UTF-8", client_frame(0x81, "caf\xC3"), close_bad_data},
      {"overlong UTF-8 across fragments", client_frame(0x01, "\xC0") + client_frame(0x80, "\xAF"),
       close_bad_data},
      {"too big", client_frame(0x82, std::string(1025, 'x')), close_too_big},
      {"too big in fragments",
       client_frame(0x02, std::string(600, 'x')) + client_frame(0x80, std::string(600, 'x')),
       close_too_big},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto events = read_all(c.bytes, 1);
    ASSERT_FALSE(events.empty());
    // Only the last event counts, since valid frames before the broken one may give events of
    // their own.
    EXPECT_EQ(events.back().what, kind::fail);
    EXPECT_EQ(events.back().close_code, c.code);
  }
}

TEST(WebSocketFrames, WritesEachLengthFormUnmasked) {
  // The sizes lie on both sides of each change of length form, at 125 and 126 and at 65535 and
  // 65536.
  for (std::size_t n : {std::size_t{0}, std::size_t{125}, std::size_t{126}, std::size_t{65535},
                        std::size_t{65536}}) {
    SCOPED_TRACE(n);
    std::string out;
    append_frame(out, opcode::text, std::string(n, 'z'));
    // Two bytes of basic header, plus two or eight of extended length; a masked frame would need
    // four more.
    const std::size_t header = n < 126 ? 2 : n <= 0xFFFF ? 4 : 10;
    ASSERT_EQ(out.size(), header + n);
    EXPECT_EQ(static_cast<unsigned char>(out[0]), 0x81);
    EXPECT_EQ(static_cast<unsigned char>(out[1]) & 0x80, 0);  // never masked
    const auto field = static_cast<unsigned char>(out[1]);
    EXPECT_EQ(field, n < 126 ? n : n <= 0xFFFF ? 126u : 127u);
  }
  // A control frame carries at most 125 bytes, so after the two of the code only 123 of the 200
  // reason bytes remain.
  EXPECT_EQ(close_payload(1009, std::string(200, 'r')).size(), 125u);
}

TEST(WebSocketHandshake, AnswersTheKeyAndRefusesWhatItCannotSpeak) {
  // The worked example of the protocol's own definition.
  EXPECT_EQ(accept_key("dGhlIHNhbXBsZSBub25jZQ=="), "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
  // An empty result means the handshake is accepted; otherwise it carries the HTTP status of the
  // refusal, 426 for a wrong version and 400 for a bad key.
  EXPECT_FALSE(check_handshake("13", "dGhlIHNhbXBsZSBub25jZQ=="));
  EXPECT_EQ(check_handshake("8", "dGhlIHNhbXBsZSBub25jZQ==")->status, 426u);
  EXPECT_EQ(check_handshake("13", "")->status, 400u);
  EXPECT_EQ(check_handshake("13", "not a key\r\nX-Injected: 1")->status, 400u);
  // A valid key is the base64 of 16 bytes, which is 24 characters, so 25 are refused though each
  // is a base64 letter.
  EXPECT_EQ(check_handshake("13", std::string(25, 'A'))->status, 400u);
}

}  // namespace
}  // namespace veltrano::realtime::ws
