#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "http/router.h"
#include "http/server.h"

namespace veltrano::testkit {

// An http::server on a free local port, run on its own thread until the object goes.
class live_server {
 public:
  live_server(const http::router& routes, unsigned loops, unsigned blocking_threads = 0,
              http::server_options options = {})
      : server_(routes, "127.0.0.1", 0, loops, blocking_threads, std::move(options)) {
    auto started = server_.start();
    if (!started.ok()) throw std::runtime_error(started.err().message);
    runner_ = std::thread([this] { server_.run(); });
  }
  ~live_server() { stop(); }
  live_server(const live_server&) = delete;
  live_server& operator=(const live_server&) = delete;

  int port() const { return server_.port(); }
  http::server& get() { return server_; }
  // Stops the server and waits until run() has returned.
  void stop() {
    if (!runner_.joinable()) return;
    server_.stop();
    runner_.join();
  }

 private:
  http::server server_;
  std::thread runner_;
};

// A blocking keep-alive HTTP/1.1 client for one connection.
class http_connection {
 public:
  explicit http_connection(int port) : socket_(ioc_) {
    socket_.connect(
        {boost::asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)});
  }

  void send(boost::beast::http::verb method, const std::string& target,
            const std::string& body = "", const std::string& bearer = "") {
    boost::beast::http::request<boost::beast::http::string_body> req{method, target, 11};
    req.set(boost::beast::http::field::host, "127.0.0.1");
    if (!bearer.empty()) req.set(boost::beast::http::field::authorization, "Bearer " + bearer);
    req.set(boost::beast::http::field::content_type, "application/json");
    req.body() = body;
    req.prepare_payload();
    boost::beast::http::write(socket_, req);
  }

  // The next answer (blocks until it arrives).
  boost::beast::http::response<boost::beast::http::string_body> receive() {
    boost::beast::http::response<boost::beast::http::string_body> res;
    boost::beast::http::read(socket_, buffer_, res);
    return res;
  }

  // True when some of an answer has arrived and not been read yet.
  bool answer_waiting() { return buffer_.size() > 0 || socket_.available() > 0; }

  // Whether an answer arrives within `limit`.
  bool answer_within(std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!answer_waiting()) {
      if (std::chrono::steady_clock::now() >= until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }

  // Bytes as they are, e.g. part of a request.
  void write_raw(std::string_view bytes) {
    boost::asio::write(socket_, boost::asio::buffer(bytes.data(), bytes.size()));
  }

  // The client leaves: the connection is closed from this end.
  void close() {
    boost::system::error_code ignored;
    socket_.close(ignored);
  }

  // Whether the server closes the connection within `limit`, whatever it sent before.
  bool closed_within(std::chrono::milliseconds limit) {
    socket_.non_blocking(true);
    const auto until = std::chrono::steady_clock::now() + limit;
    char scratch[4096];
    while (std::chrono::steady_clock::now() < until) {
      boost::system::error_code ec;
      socket_.read_some(boost::asio::buffer(scratch), ec);
      if (ec && ec != boost::asio::error::would_block) return true;
      if (ec) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

 private:
  boost::asio::io_context ioc_;
  boost::asio::ip::tcp::socket socket_;
  boost::beast::flat_buffer buffer_;
};

}  // namespace veltrano::testkit
