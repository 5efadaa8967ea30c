/*
 * Checks the two WhatsApp senders by what leaves them: whatsapp_http through a real HTTP exchange
 * on loopback, whatsapp_log through the JSON files it writes. fake_provider listens from its
 * constructor on and serves a single connection on its own thread, so url() is usable at once.
 * request() joins that thread before handing out the captured bytes, which keeps the two threads
 * from touching them together; call it after the send, or it waits for a client.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "outbound/whatsapp_http.h"
#include "outbound/whatsapp_log.h"
#include "temp_dir.h"

namespace veltrano::outbound {
namespace {

using nlohmann::json;

// A one-request HTTP server on a loopback port that answers with a fixed status and body and
// keeps the request it received.
class fake_provider {
 public:
  fake_provider(int status, std::string body) : status_(status), body_(std::move(body)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // The zeroed address asked for port 0, so the system picked a free port; getsockname tells
    // which one.
    socklen_t len = sizeof addr;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    ::listen(listener_, 1);
    // Makes accept give up after ten seconds, so a test that never connects still gets through the
    // join.
    timeval wait{10, 0};
    ::setsockopt(listener_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    // Started last, since serve() uses the listening socket, the status and the body.
    thread_ = std::thread([this] { serve(); });
  }
  ~fake_provider() {
    // Joined before the close because serve() may still be waiting in accept on this socket. A
    // std::thread destroyed while joinable would end the program.
    if (thread_.joinable()) thread_.join();
    ::close(listener_);
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/send"; }
  const std::string& request() {
    if (thread_.joinable()) thread_.join();
    return request_;
  }

 private:
  void serve() {
    int fd = ::accept(listener_, nullptr, nullptr);
    // On a timeout request_ stays empty, and the checks on it fail instead of hanging.
    if (fd < 0) return;
    char buf[4096];
    for (;;) {
      auto end = request_.find("\r\n\r\n");
      if (end != std::string::npos) {
        auto cl = request_.find("Content-Length: ");
        // 16 is the length of "Content-Length: ", and stoul stops at the \r after the digits.
        // Without the header the request counts as complete at the blank line.
        std::size_t length = cl == std::string::npos ? 0 : std::stoul(request_.substr(cl + 16));
        // The 4 is the blank line's \r\n\r\n: with headers ending at 200 and a length of 90,
        // reading stops at 294 bytes. Answering earlier could close the connection on a client
        // that is still sending.
        if (request_.size() >= end + 4 + length) break;
      }
      ssize_t n = ::read(fd, buf, sizeof buf);
      if (n <= 0) break;
      request_.append(buf, static_cast<std::size_t>(n));
    }
    // The length and the close both tell the client where the answer ends.
    std::string answer = "HTTP/1.1 " + std::to_string(status_) +
                         " X\r\nContent-Length: " + std::to_string(body_.size()) +
                         "\r\nConnection: close\r\n\r\n" + body_;
    ::write(fd, answer.data(), answer.size());
    ::close(fd);
  }

  int status_;
  std::string body_;
  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::string request_;
};

// Sets no `from`, and the JSON expected below has no such key.
const whatsapp_message sample{"919876543210", "invoice_sent", {{"patient_name", "Asha"}}, {}};

TEST(whatsapp_http, posts_the_template_as_json_with_the_bearer_token) {
  fake_provider provider(200, R"({"id":"wamid.1","cost":0.115})");
  whatsapp_http sender({provider.url(), "secret-token"});
  auto r = sender.send(sample);
  ASSERT_TRUE(r.ok()) << r.err().message;
  EXPECT_EQ(r->provider_message_id, "wamid.1");
  // Exact comparison works because both sides are the nearest double to the same decimal text.
  EXPECT_EQ(r->cost, 0.115);
  const std::string& req = provider.request();
  // rfind with position 0 matches only at the start.
  EXPECT_EQ(req.rfind("POST /send ", 0), 0u);
  EXPECT_NE(req.find("Authorization: Bearer secret-token\r\n"), std::string::npos);
  EXPECT_NE(req.find("Content-Type: application/json\r\n"), std::string::npos);
  // Comparing parsed JSON ignores key order and spacing, yet an extra or missing key still fails.
  EXPECT_EQ(json::parse(req.substr(req.find("\r\n\r\n") + 4)),
            json({{"to", "919876543210"},
                  {"template", "invoice_sent"},
                  {"variables", {{"patient_name", "Asha"}}}}));
}

TEST(whatsapp_http, a_refusal_is_a_failure_that_names_no_credentials) {
  // The refusal echoes the token, so passing the provider's text on in the error would fail the
  // check below.
  fake_provider provider(401, R"({"error":"bad token secret-token"})");
  whatsapp_http sender({provider.url(), "secret-token"});
  auto r = sender.send(sample);
  ASSERT_FALSE(r.ok());
  // The provider's 401 is reported as 502, the same status as an unreachable provider gets.
  EXPECT_EQ(r.err().http_status, 502);
  EXPECT_EQ(r.err().message.find("secret-token"), std::string::npos);

  whatsapp_http unreachable({"http://127.0.0.1:1/send", "secret-token"});
  auto down = unreachable.send(sample);
  ASSERT_FALSE(down.ok());
  EXPECT_EQ(down.err().http_status, 502);
}

TEST(whatsapp_log, records_each_message_privately_and_reports_it_sent) {
  testkit::temp_dir dir;
  whatsapp_log log(dir.path() / "whatsapp");
  whatsapp_message from_own = sample;
  from_own.from = "919800000001";
  ASSERT_TRUE(log.send(sample).ok());
  auto second = log.send(from_own);
  ASSERT_TRUE(second.ok());
  // No provider is involved here, so the log has to supply an id of its own.
  EXPECT_FALSE(second->provider_message_id.empty());

  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::directory_iterator(dir.path() / "whatsapp"))
    files.push_back(e.path());
  // Sorted by name because the directory order is undefined; files[1] is the second message only
  // if names follow sending order.
  std::sort(files.begin(), files.end());
  ASSERT_EQ(files.size(), 2u);
  struct stat st {};
  ASSERT_EQ(::stat(files[1].c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  std::ifstream in(files[1]);
  // Only the second message has a `from`, so swapped names would show up here.
  EXPECT_EQ(json::parse(in)["from"], "919800000001") << "names sort in sending order";
}

}  // namespace
}  // namespace veltrano::outbound
