#include "realtime/ws_session.h"

#include <boost/asio/post.hpp>
#include <boost/beast/core/bind_handler.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/websocket.hpp>

#include "core/log.h"

namespace veltrano::realtime {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;

namespace {

constexpr std::size_t max_incoming_frame = 64 * 1024;

bool quiet_end(beast::error_code ec) {
  return ec == websocket::error::closed || ec == asio::error::operation_aborted ||
         ec == beast::error::timeout || ec == asio::error::eof ||
         ec == asio::error::connection_reset || ec == asio::error::broken_pipe;
}

}  // namespace

ws_session::ws_session(asio::ip::tcp::socket socket, const hub_context& ctx,
                       const session_limits& limits)
    : ws_(std::move(socket)),
      subscriber_(ctx),
      outbox_(limits.max_queued_frames, limits.max_queued_bytes),
      idle_timeout_(limits.idle_timeout),
      stall_limit_(limits.stall_limit) {}

void ws_session::start(beast::http::request<beast::http::string_body> req) {
  websocket::stream_base::timeout t =
      websocket::stream_base::timeout::suggested(beast::role_type::server);
  t.idle_timeout = idle_timeout_;
  t.keep_alive_pings = true;
  ws_.set_option(t);
  ws_.read_message_max(max_incoming_frame);
  ws_.text(true);
  ws_.async_accept(req, beast::bind_front_handler(&ws_session::on_accept, shared_from_this()));
}

void ws_session::on_accept(beast::error_code ec) {
  if (ec) {
    if (!quiet_end(ec)) core::log_error("realtime: handshake failed: " + ec.message());
    return;
  }
  read_next();
}

void ws_session::read_next() {
  ws_.async_read(in_, beast::bind_front_handler(&ws_session::on_read, shared_from_this()));
}

void ws_session::on_read(beast::error_code ec, std::size_t) {
  if (ec) {
    outbox_.close();
    if (!quiet_end(ec)) core::log_error("realtime: read failed: " + ec.message());
    return;
  }
  if (!ws_.got_text()) {
    in_.consume(in_.size());
    send(error_frame(nullptr, "Frames must be JSON text.").dump());
    return read_next();
  }
  const std::string text = beast::buffers_to_string(in_.data());
  in_.consume(in_.size());
  for (const auto& reply : subscriber_.handle(text)) send(reply.dump());
  read_next();
}

void ws_session::send(std::string frame) {
  after_push(outbox_.push(std::move(frame)));
}

void ws_session::offer(std::string frame) {
  after_push(outbox_.push_waiting(std::move(frame), stall_limit_));
}

void ws_session::after_push(outbox::push_result pushed) {
  switch (pushed) {
    case outbox::push_result::start_writer:
      asio::post(ws_.get_executor(),
                 beast::bind_front_handler(&ws_session::write_next, shared_from_this()));
      break;
    case outbox::push_result::overflow:
      asio::post(ws_.get_executor(),
                 beast::bind_front_handler(&ws_session::cut_off, shared_from_this()));
      break;
    case outbox::push_result::queued:
    case outbox::push_result::closed:
      break;
  }
}

void ws_session::write_next() {
  auto frame = outbox_.take();
  if (!frame) return;
  writing_ = std::move(*frame);
  ws_.async_write(asio::buffer(writing_),
                  beast::bind_front_handler(&ws_session::on_write, shared_from_this()));
}

void ws_session::on_write(beast::error_code ec, std::size_t) {
  if (ec) {
    outbox_.close();
    if (!quiet_end(ec)) core::log_error("realtime: write failed: " + ec.message());
    return;
  }
  write_next();
}

// The peer stopped reading: a close handshake would queue behind the stuck writes, so the
// connection is dropped at once. The client reconnects and subscribes again.
void ws_session::cut_off() {
  core::log_info("realtime: disconnected a subscriber that fell behind");
  beast::error_code ec;
  beast::get_lowest_layer(ws_).socket().shutdown(asio::ip::tcp::socket::shutdown_both, ec);
  beast::get_lowest_layer(ws_).close();
}

}  // namespace veltrano::realtime
