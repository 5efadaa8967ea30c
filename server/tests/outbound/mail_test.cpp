/*
 * Checks outgoing mail without a mail server: the exact text format_mail builds and what it
 * refuses, the files mail_drop leaves, the mailer make_mailer picks from the settings, and the
 * error smtp_mailer gives when it cannot connect. The date and message id are arguments of
 * format_mail, which lets a test compare a whole message byte for byte. Dropped mail is inspected
 * through plain directory and file reads, not through mail_drop itself.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <vector>

#include "core/settings.h"
#include "outbound/mail_drop.h"
#include "outbound/mail_text.h"
#include "outbound/make_mailer.h"
#include "outbound/smtp_mailer.h"
#include "temp_dir.h"

namespace veltrano::outbound {
namespace {

// 1700000000 seconds after the epoch is 14 Nov 2023 22:13:20 UTC, the Date header expected below.
const auto fixed_date = std::chrono::system_clock::from_time_t(1700000000);

TEST(MailText, HeadersThenBodyWithCrlf) {
  auto text = format_mail("Veltrano <no-reply@veltrano.local>",
                          {"a@example.org", "Reset your password", "line one\nline two"},
                          fixed_date, "id1@veltrano.local");
  ASSERT_TRUE(text.ok()) << text.err().message;
  // The body's bare \n becomes \r\n and a final \r\n is added, since mail lines end in CRLF; the
  // empty line separates headers from body.
  EXPECT_EQ(*text,
            "From: Veltrano <no-reply@veltrano.local>\r\n"
            "To: a@example.org\r\n"
            "Subject: Reset your password\r\n"
            "Date: Tue, 14 Nov 2023 22:13:20 +0000\r\n"
            "Message-ID: <id1@veltrano.local>\r\n"
            "MIME-Version: 1.0\r\n"
            "Content-Type: text/plain; charset=utf-8\r\n"
            "Content-Transfer-Encoding: 8bit\r\n"
            "\r\n"
            "line one\r\nline two\r\n");
}

TEST(MailText, NonAsciiSubjectIsAnEncodedWord) {
  auto text = format_mail("x@y", {"a@example.org", "Café", "b"}, fixed_date, "i@y");
  ASSERT_TRUE(text.ok());
  // The é is two bytes in UTF-8, C3 A9, so five bytes are encoded: "Caf" gives Q2Fm and the last
  // two give w6k=.
  EXPECT_NE(text->find("Subject: =?UTF-8?B?Q2Fmw6k=?=\r\n"), std::string::npos);
}

TEST(MailText, RefusesHeaderInjection) {
  // A line break in either header field would start a header of its own, and a lone \n is enough
  // to be refused. An empty recipient is refused too.
  const mail_message bad[] = {
      {"a@example.org\r\nBcc: victim@example.org", "s", "b"},
      {"a@example.org", "hello\nBcc: victim@example.org", "b"},
      {"", "s", "b"},
  };
  for (const auto& m : bad) {
    EXPECT_FALSE(format_mail("x@y", m, fixed_date, "i@y").ok()) << m.to << " / " << m.subject;
  }
}

TEST(MailText, EnvelopeAddress) {
  EXPECT_EQ(envelope_address("Veltrano <no-reply@veltrano.local>"), "no-reply@veltrano.local");
  EXPECT_EQ(envelope_address("plain@veltrano.local"), "plain@veltrano.local");
}

// Directory iteration has no defined order, so the paths are sorted; callers rely on the names
// sorting in sending order.
std::vector<std::filesystem::path> mail_files(const std::filesystem::path& dir) {
  std::vector<std::filesystem::path> out;
  for (const auto& e : std::filesystem::directory_iterator(dir)) out.push_back(e.path());
  std::sort(out.begin(), out.end());
  return out;
}

// Binary mode keeps \r\n as stored. A file that cannot be opened reads as an empty string.
std::string read(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(MailDrop, OneFilePerMessageInSendingOrder) {
  testkit::temp_dir tmp;
  mail_drop drop(tmp.path() / "mail", "Veltrano <no-reply@veltrano.local>");
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(drop.send({"a@example.org", "n" + std::to_string(i), "body"}).ok());
  }
  auto files = mail_files(tmp.path() / "mail");
  // Fatal, because the loop below indexes files by number.
  ASSERT_EQ(files.size(), 5u);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(files[i].extension(), ".eml");
    EXPECT_NE(read(files[i]).find("Subject: n" + std::to_string(i) + "\r\n"), std::string::npos);
    struct stat st {};
    ASSERT_EQ(::stat(files[i].c_str(), &st), 0);
    // The mask drops the file type bits, leaving read and write for the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
  }
}

TEST(MailDrop, RefusedMessageLeavesNoFile) {
  testkit::temp_dir tmp;
  mail_drop drop(tmp.path() / "mail", "x@y");
  EXPECT_FALSE(drop.send({"a@example.org\nBcc: b@example.org", "s", "b"}).ok());
  // Either no directory or an empty one will do. exists() goes first because is_empty() throws on
  // a missing path.
  EXPECT_FALSE(std::filesystem::exists(tmp.path() / "mail") &&
               !std::filesystem::is_empty(tmp.path() / "mail"));
}

TEST(MakeMailer, MailDropUnlessSmtpIsConfigured) {
  testkit::temp_dir tmp;
  core::settings s;
  s.data_dir = tmp.path();
  // The cast gives null for any other mailer type; the temporary mailer lives until the end of the
  // statement.
  EXPECT_NE(dynamic_cast<mail_drop*>(make_mailer(s).get()), nullptr);
  s.smtp_url = "smtp://127.0.0.1:1";
  EXPECT_NE(dynamic_cast<smtp_mailer*>(make_mailer(s).get()), nullptr);
}

TEST(SmtpMailer, UnreachableServerIsAnErrorWithoutCredentials) {
  // Nothing is expected to listen on port 1, so the connection is refused at once.
  smtp_mailer m({"smtp://127.0.0.1:1", "user", "hunter2-secret", "x@veltrano.local"});
  auto st = m.send({"a@example.org", "s", "b"});
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.err().http_status, 502);
  EXPECT_EQ(st.err().message.find("hunter2-secret"), std::string::npos);
  // Matches the bare word, so an error text that says "user" for any other reason fails here as
  // well.
  EXPECT_EQ(st.err().message.find("user"), std::string::npos);
}

}  // namespace
}  // namespace veltrano::outbound
