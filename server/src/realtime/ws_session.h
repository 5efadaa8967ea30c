#pragma once

// Internal to the realtime module: the one header here that needs Beast.

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/websocket/stream.hpp>
#include <chrono>
#include <memory>
#include <string>

#include "realtime/outbox.h"
#include "realtime/subscriber.h"

namespace veltrano::realtime {

struct session_limits {
  std::size_t max_queued_frames;
  std::size_t max_queued_bytes;
  std::chrono::seconds idle_timeout;
  // How long a change waits for room in a full outbox before the client counts as not reading.
  std::chrono::milliseconds stall_limit;
};

// One change-notification WebSocket: reads the client's frames and answers them through its
// subscriber, and writes queued frames one at a time from its bounded outbox. A client whose
// outbox stays full while it reads nothing is disconnected; one that sends nothing (not even a
// control frame) for the idle timeout is disconnected too, after a ping at half that time.
class ws_session : public std::enable_shared_from_this<ws_session> {
 public:
  ws_session(boost::asio::ip::tcp::socket socket, const hub_context& ctx,
             const session_limits& limits);

  void start(boost::beast::http::request<boost::beast::http::string_body> req);
  // Thread-safe. Queues a text frame; closes the connection when the queue is over its bound.
  void send(std::string frame);
  // For the change dispatcher: as send, but a full queue first waits up to the stall limit
  // for the client to read (never call it on the connection's own loop).
  void offer(std::string frame);
  const subscriber& state() const { return subscriber_; }

 private:
  void on_accept(boost::beast::error_code ec);
  void read_next();
  void on_read(boost::beast::error_code ec, std::size_t bytes);
  void write_next();
  void on_write(boost::beast::error_code ec, std::size_t bytes);
  void cut_off();
  void after_push(outbox::push_result pushed);

  boost::beast::websocket::stream<boost::beast::tcp_stream> ws_;
  boost::beast::flat_buffer in_;
  std::string writing_;
  subscriber subscriber_;
  outbox outbox_;
  std::chrono::seconds idle_timeout_;
  std::chrono::milliseconds stall_limit_;
};

}  // namespace veltrano::realtime
