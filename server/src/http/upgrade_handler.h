#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>

namespace veltrano::http {

// Takes over a connection whose request asks for a WebSocket upgrade.
class upgrade_handler {
 public:
  virtual ~upgrade_handler() = default;
  virtual void accept(boost::asio::ip::tcp::socket socket,
                      boost::beast::http::request<boost::beast::http::string_body> req,
                      std::string client_address) = 0;
};

}  // namespace veltrano::http
