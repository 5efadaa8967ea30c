/*
 * Runs the storage routes behind a real HTTP listener on the loopback address and talks to it as a
 * client would. The fixture starts the server on its own thread, send() opens a new connection for
 * each request, and upload() prepares a signed GIF upload for it. What is checked here depends on
 * the listener: decoding of the address, HEAD replies, files sent as bodies and limits applied to
 * the announced length.
 */
#include <gtest/gtest.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <string>
#include <thread>

#include "http/router.h"
#include "http/server.h"
#include "storage/routes.h"
#include "storage/seeded_clinics.h"

namespace veltrano::storage {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = beast::http;
using testkit::seeded_clinics;

// The routes behind the real listener: per-bucket body limits and files sent from disk.
class StorageOverHttp : public ::testing::Test {
 protected:
  // Port 0 lets the system choose a free port, which send() asks the server for. start() comes
  // before the thread so that the port is known by the first request.
  StorageOverHttp() : files(*seed.db, *seed.schema, seed.verifier, seed.dir.path()) {
    register_routes(routes, files);
    server = std::make_unique<http::server>(routes, "127.0.0.1", 0, 2);
    EXPECT_TRUE(server->start().ok());
    runner = std::thread([this] { server->run(); });
  }
  // stop() makes run() return so that join() can finish; destroying a thread that is still
  // joinable would end the process.
  ~StorageOverHttp() override {
    server->stop();
    runner.join();
  }

  // headers_only: sends the head of the request alone, as a client does that waits to see
  // whether its body is wanted.
  bhttp::response<bhttp::string_body> send(bhttp::request<bhttp::string_body> req,
                                           bool headers_only = false) {
    asio::io_context ioc;
    beast::tcp_stream stream(ioc);
    stream.connect(
        {asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(server->port())});
    req.set(bhttp::field::host, "127.0.0.1");
    // Sets Content-Length from the body, so a request sent with headers_only still announces the
    // full size.
    req.prepare_payload();
    if (headers_only) {
      bhttp::request_serializer<bhttp::string_body> head(req);
      bhttp::write_header(stream, head);
    } else {
      bhttp::write(stream, req);
    }
    beast::flat_buffer buf;
    bhttp::response_parser<bhttp::string_body> parser;
    // Raises the parser's own default limit, so that the client does not cut off a large reply.
    parser.body_limit(64 * 1024 * 1024);
    // A HEAD reply carries a Content-Length but no body; without skip the parser would wait for
    // bytes that do not come.
    if (req.method() == bhttp::verb::head) parser.skip(true);
    beast::error_code ec;
    bhttp::read(stream, buf, parser, ec);
    EXPECT_FALSE(ec) << ec.message();
    return parser.release();
  }

  bhttp::request<bhttp::string_body> upload(const std::string& target, std::string body) {
    bhttp::request<bhttp::string_body> req{bhttp::verb::post, target, 11};
    req.set(bhttp::field::authorization, "Bearer " + seed.token_for(seeded_clinics::user_a));
    req.set(bhttp::field::content_type, "image/gif");
    req.set("x-upsert", "false");
    req.body() = std::move(body);
    return req;
  }

  // The order matters: files is built from seed, and server from routes, so each must be declared
  // after what it uses.
  seeded_clinics seed;
  service files;
  http::router routes;
  std::unique_ptr<http::server> server;
  std::thread runner;
};

TEST_F(StorageOverHttp, UploadedFileOpensAtItsPublicAddress) {
  const std::string gif = "GIF89a" + std::string(1000, '\x01');
  auto up = send(upload("/storage/v1/object/avatars/s1-1700.gif", gif));
  ASSERT_EQ(up.result_int(), 200) << up.body();

  auto got = send({bhttp::verb::get, "/storage/v1/object/public/avatars/s1-1700.gif", 11});
  EXPECT_EQ(got.result_int(), 200);
  EXPECT_EQ(got.body(), gif);
  EXPECT_EQ(got[bhttp::field::content_type], "image/gif");
  EXPECT_EQ(got["X-Content-Type-Options"], "nosniff");

  auto head = send({bhttp::verb::head, "/storage/v1/object/public/avatars/s1-1700.gif", 11});
  EXPECT_EQ(head.result_int(), 200);
  EXPECT_EQ(head[bhttp::field::content_length], std::to_string(gif.size()));

  // Percent-encoded traversal is decoded before the path check sees it.
  auto sneaky = send({bhttp::verb::get, "/storage/v1/object/public/avatars/%2e%2e/%2e%2e/x", 11});
  EXPECT_EQ(sneaky.result_int(), 400);
}

TEST_F(StorageOverHttp, TheListenerEnforcesTheBucketLimit) {
  // Six signature bytes plus 6 MB make 6,291,462 bytes, six over the avatars limit. Sending the
  // head alone shows that the 413 rests on the announced length, before any of the body arrives.
  const std::string over = "GIF89a" + std::string(6 * 1024 * 1024, '\x01');
  EXPECT_EQ(send(upload("/storage/v1/object/avatars/big.gif", over), true).result_int(), 413);
  // The same file fits the documents bucket's larger limit.
  EXPECT_EQ(send(upload("/storage/v1/object/documents/big.gif", over)).result_int(), 200);
}

}  // namespace
}  // namespace veltrano::storage
