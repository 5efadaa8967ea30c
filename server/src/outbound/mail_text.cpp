/*
 * Turns a message into the text that goes on the wire or into a file. The header fields are
 * checked first, then written in order, with non-ASCII values encoded, and the body follows with
 * its line ends made uniform. The functions keep no state, so threads can share them.
 */
#include "outbound/mail_text.h"

#include <ctime>

namespace veltrano::outbound {
namespace {

// Catches CR and LF, which would end a header line, and also tab and DEL. The unsigned type keeps
// UTF-8 bytes from comparing as negative and being taken for controls.
bool has_control(std::string_view s) {
  for (unsigned char c : s) {
    if (c < 0x20 || c == 0x7f) return true;
  }
  return false;
}

bool is_ascii(std::string_view s) {
  for (unsigned char c : s) {
    if (c >= 0x80) return false;
  }
  return true;
}

std::string base64(std::string_view in) {
  static constexpr char digits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  size_t i = 0;
  // Written as i + 2 < size because size - 2 would wrap around for inputs shorter than two bytes.
  for (; i + 2 < in.size(); i += 3) {
    unsigned v = (static_cast<unsigned char>(in[i]) << 16) |
                 (static_cast<unsigned char>(in[i + 1]) << 8) |
                 static_cast<unsigned char>(in[i + 2]);
    out += digits[v >> 18];
    out += digits[(v >> 12) & 63];
    out += digits[(v >> 6) & 63];
    out += digits[v & 63];
  }
  // One leftover byte gives two digits and "==", two give three digits and "=". The bytes C3 A9
  // become "w6k=".
  if (i < in.size()) {
    unsigned v = static_cast<unsigned char>(in[i]) << 16;
    if (i + 1 < in.size()) v |= static_cast<unsigned char>(in[i + 1]) << 8;
    out += digits[v >> 18];
    out += digits[(v >> 12) & 63];
    out += i + 1 < in.size() ? digits[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

// Header values outside ASCII travel as an RFC 2047 encoded word.
std::string header_value(std::string_view v) {
  if (is_ascii(v)) return std::string(v);
  return "=?UTF-8?B?" + base64(v) + "?=";
}

std::string rfc5322_date(std::chrono::system_clock::time_point t) {
  std::time_t secs = std::chrono::system_clock::to_time_t(t);
  std::tm tm{};
  // UTC is needed here because the format below ends in a fixed +0000.
  gmtime_r(&secs, &tm);
  char buf[64];
  std::strftime(buf, sizeof buf, "%a, %d %b %Y %H:%M:%S +0000", &tm);
  return buf;
}

// Bodies use CRLF line ends whatever the caller wrote.
std::string crlf_body(std::string_view body) {
  std::string out;
  out.reserve(body.size() + body.size() / 40);
  for (size_t i = 0; i < body.size(); ++i) {
    char c = body[i];
    if (c == '\r') {
      // Swallows the LF of an existing CRLF so the pair is not doubled: "a\r\nb\rc" becomes
      // "a\r\nb\r\nc\r\n".
      if (i + 1 < body.size() && body[i + 1] == '\n') ++i;
      out += "\r\n";
    } else if (c == '\n') {
      out += "\r\n";
    } else {
      out += c;
    }
  }
  // The text always ends in a line break, so an empty body becomes a single CRLF.
  if (out.size() < 2 || out.compare(out.size() - 2, 2, "\r\n") != 0) out += "\r\n";
  return out;
}

}  // namespace

// Takes what lies between the last angle brackets; text without such a pair is returned whole.
std::string envelope_address(std::string_view from) {
  auto open = from.rfind('<');
  auto close = from.rfind('>');
  if (open != std::string_view::npos && close != std::string_view::npos && close > open) {
    return std::string(from.substr(open + 1, close - open - 1));
  }
  return std::string(from);
}

core::result<std::string> format_mail(std::string_view from, const mail_message& message,
                                      std::chrono::system_clock::time_point date,
                                      std::string_view message_id) {
  // The recipient goes into its header unencoded, so non-ASCII is refused here while a subject may
  // hold it.
  if (message.to.empty() || has_control(message.to) || !is_ascii(message.to)) {
    return core::bad_request("The mail recipient is not a valid address.");
  }
  if (has_control(message.subject) || has_control(from) || has_control(message_id)) {
    return core::bad_request("The mail subject or sender holds a line break.");
  }
  std::string out;
  out += "From: " + header_value(from) + "\r\n";
  out += "To: " + message.to + "\r\n";
  out += "Subject: " + header_value(message.subject) + "\r\n";
  out += "Date: " + rfc5322_date(date) + "\r\n";
  out += "Message-ID: <" + std::string(message_id) + ">\r\n";
  out += "MIME-Version: 1.0\r\n";
  out += "Content-Type: text/plain; charset=utf-8\r\n";
  out += "Content-Transfer-Encoding: 8bit\r\n";
  out += "\r\n";
  out += crlf_body(message.body);
  return out;
}

}  // namespace veltrano::outbound
