#include "outbound/smtp_mailer.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <string>
#include <thread>

namespace veltrano::outbound {
namespace {

// A one-message SMTP server on a loopback port that accepts everything and keeps what the
// client said, enough to see what libcurl puts on the wire.
class fake_smtp {
 public:
  fake_smtp() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    socklen_t len = sizeof addr;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    ::listen(listener_, 1);
    // A client that never comes must not hang the test run.
    timeval wait{10, 0};
    ::setsockopt(listener_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    thread_ = std::thread([this] { serve(); });
  }
  ~fake_smtp() {
    if (thread_.joinable()) thread_.join();
    ::close(listener_);
  }
  int port() const { return port_; }
  // Everything the client sent; complete once the client has finished sending.
  const std::string& transcript() {
    if (thread_.joinable()) thread_.join();
    return transcript_;
  }

 private:
  void serve() {
    int fd = ::accept(listener_, nullptr, nullptr);
    if (fd < 0) return;
    say(fd, "220 fake ESMTP\r\n");
    std::string pending;
    bool in_data = false;
    char buf[4096];
    for (;;) {
      ssize_t n = ::read(fd, buf, sizeof buf);
      if (n <= 0) break;
      transcript_.append(buf, static_cast<size_t>(n));
      pending.append(buf, static_cast<size_t>(n));
      if (in_data) {
        if (pending.find("\r\n.\r\n") == std::string::npos) continue;
        pending.clear();
        in_data = false;
        say(fd, "250 queued\r\n");
        continue;
      }
      size_t eol;
      while ((eol = pending.find("\r\n")) != std::string::npos) {
        std::string line = pending.substr(0, eol);
        pending.erase(0, eol + 2);
        if (line.rfind("EHLO", 0) == 0) {
          say(fd, "250 fake\r\n");
        } else if (line == "DATA") {
          in_data = true;
          say(fd, "354 go on\r\n");
          break;
        } else if (line == "QUIT") {
          say(fd, "221 bye\r\n");
          ::close(fd);
          return;
        } else {
          say(fd, "250 ok\r\n");
        }
      }
    }
    ::close(fd);
  }
  static void say(int fd, const std::string& s) {
    EXPECT_EQ(::write(fd, s.data(), s.size()), static_cast<ssize_t>(s.size()));
  }

  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::string transcript_;
};

TEST(SmtpMailer, SendsEnvelopeAndMessage) {
  fake_smtp server;
  smtp_mailer m({"smtp://127.0.0.1:" + std::to_string(server.port()), "", "",
                 "Veltrano <no-reply@veltrano.local>"});
  auto st = m.send({"asha@example.org", "Reset your password", "Hello\n.hidden line\nbye"});
  ASSERT_TRUE(st.ok()) << st.err().message;
  const std::string& t = server.transcript();
  EXPECT_NE(t.find("MAIL FROM:<no-reply@veltrano.local>"), std::string::npos) << t;
  EXPECT_NE(t.find("RCPT TO:<asha@example.org>"), std::string::npos) << t;
  EXPECT_NE(t.find("Subject: Reset your password\r\n"), std::string::npos) << t;
  // A body line starting with '.' is escaped, so it cannot end the message early.
  EXPECT_NE(t.find("\r\n..hidden line\r\n"), std::string::npos) << t;
}

TEST(SmtpMailer, CredentialsRequireEncryption) {
  // The fake server offers no STARTTLS, so a configured password must not be sent.
  fake_smtp server;
  smtp_mailer m({"smtp://127.0.0.1:" + std::to_string(server.port()), "clinic", "hunter2-secret",
                 "x@veltrano.local"});
  auto st = m.send({"asha@example.org", "s", "b"});
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.err().http_status, 502);
  EXPECT_EQ(st.err().message.find("hunter2-secret"), std::string::npos);
  EXPECT_EQ(server.transcript().find("hunter2-secret"), std::string::npos);
  EXPECT_EQ(server.transcript().find("AUTH"), std::string::npos);
}

}  // namespace
}  // namespace veltrano::outbound
