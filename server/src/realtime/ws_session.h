#pragma once

// Internal to the realtime module: the one header here that needs Asio.

#include <array>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "realtime/channel_quota.h"
#include "realtime/outbox.h"
#include "realtime/subscriber.h"
#include "realtime/ws_frames.h"

namespace veltrano::realtime {

struct session_limits {
  std::size_t max_queued_frames;
  std::size_t max_queued_bytes;
  std::chrono::seconds idle_timeout;
  // How long a connection whose outbox is past its bound may take nothing before the client
  // counts as not reading.
  std::chrono::milliseconds stall_limit;
};

// One change-notification WebSocket: reads the client's frames and answers them through its
// subscriber, and writes its bounded outbox, every frame waiting at the time in one write (a
// busy day's changes would otherwise cost a system call each). A client whose outbox stays
// past its bound while it reads nothing is disconnected after the stall limit, one far past it
// at once; one that sends nothing (not even a control
// frame) for the idle timeout is disconnected too, after a ping at half that time.
// Every member but send and offer runs on the connection's own event loop.
class ws_session : public std::enable_shared_from_this<ws_session> {
 public:
  // `place` is the connection's in its address's share, held while it lives.
  ws_session(boost::asio::ip::tcp::socket socket, const hub_context& ctx,
             const session_limits& limits, std::unique_ptr<channel_quota::place> place);

  // Answers the upgrade (its headers checked already) with the key's accept value.
  void start(std::string client_key);
  // Thread-safe. Queues a text frame; closes the connection when the queue is over its bound.
  void send(std::string frame);
  // Thread-safe, for the change dispatcher: as send for each frame in turn. Never waits: a
  // client that reads nothing holds up no other connection.
  void offer(std::vector<queued_frame> frames);
  const subscriber& state() const { return subscriber_; }
  // Thread-safe, for the change dispatcher: ends the subscriptions whose session has ended
  // (see subscriber::end_ended_sessions) and tells the client.
  void end_ended_sessions(std::uint64_t cutoffs_generation);
  // Thread-safe, for the change dispatcher: tells the client why and closes the connection
  // (its queued changes are dropped); the client may connect and subscribe again.
  void shed(std::string reason);

 private:
  void read_next();
  void on_read(boost::system::error_code ec, std::size_t bytes);
  // Handles one frame event; false when the connection reads nothing more.
  bool handle(ws::frame_event& e);
  // Queues bytes written ahead of the outbox's frames: the handshake and control frames.
  void write_control(std::string bytes);
  // Sends a close frame after whatever is being written, then ends the connection.
  void close_with(std::uint16_t code);
  void write_next();
  void on_write(boost::system::error_code ec, std::size_t bytes);
  void watch_idle();
  // While the outbox is past its bound: cuts the client off once a stall limit passes with
  // nothing taken.
  void watch_stall();
  void cut_off();
  void end();
  void after_push(outbox::push_result pushed);

  boost::asio::ip::tcp::socket socket_;
  boost::asio::steady_timer idle_timer_;
  boost::asio::steady_timer stall_timer_;
  std::array<char, 16 * 1024> chunk_{};
  std::string in_;
  ws::frame_reader reader_;
  std::string control_;
  std::vector<queued_frame> batch_;
  std::string out_;
  bool closing_ = false;     // a close frame is queued: nothing follows it
  bool last_write_ = false;  // the write in progress carries that close frame
  bool heard_ = true;        // the client sent something since the last idle check
  bool pinged_ = false;      // a ping went out at the last idle check
  std::unique_ptr<channel_quota::place> place_;  // before subscriber_, which holds to it
  subscriber subscriber_;
  outbox outbox_;
  std::chrono::seconds idle_timeout_;
  std::chrono::milliseconds stall_limit_;
};

}  // namespace veltrano::realtime
