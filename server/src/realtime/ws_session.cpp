/*
 * Drives one WebSocket connection from the 101 answer to the closed socket. Bytes read go through
 * reader_, whose messages go to subscriber_; its replies and the frames offered from outside wait
 * in outbox_. One writer at a time empties control_ and outbox_: whoever claims it calls
 * write_next, and on_write repeats that until nothing waits. Work that touches the socket is
 * posted to its event loop when it starts on another thread. Each asynchronous handler holds a
 * shared_ptr to the session, so one must own it before start is called.
 */
#include "realtime/ws_session.h"

#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>

#include "core/log.h"
#include "realtime/ws_handshake.h"

namespace veltrano::realtime {

namespace asio = boost::asio;
using boost::system::error_code;

namespace {

constexpr std::size_t max_incoming_message = 64 * 1024;
// Frames gathered into one write at most; one larger frame goes alone.
constexpr std::size_t max_write_batch = 64 * 1024;
// Control frames waiting behind a write in progress.
constexpr std::size_t max_pending_control = 16 * 1024;

// Errors that ordinary endings bring, kept out of the error log. operation_aborted comes from this
// side: end closes the socket under a pending read or write.
bool quiet_end(error_code ec) {
  return ec == asio::error::operation_aborted || ec == asio::error::eof ||
         ec == asio::error::connection_reset || ec == asio::error::broken_pipe ||
         ec == asio::error::bad_descriptor;
}

std::string control_frame(ws::opcode op, std::string_view payload) {
  std::string frame;
  ws::append_frame(frame, op, payload);
  return frame;
}

}  // namespace

// Members are initialised in declaration order, so place_ is filled before subscriber_ takes
// *place_, and the parameter is moved from by then. It must not be null.
ws_session::ws_session(asio::ip::tcp::socket socket, const hub_context& ctx,
                       const session_limits& limits, std::unique_ptr<channel_quota::place> place)
    : socket_(std::move(socket)),
      idle_timer_(socket_.get_executor()),
      stall_timer_(socket_.get_executor()),
      reader_(max_incoming_message),
      place_(std::move(place)),
      subscriber_(ctx, *place_),
      outbox_(limits.max_queued_frames, limits.max_queued_bytes),
      idle_timeout_(limits.idle_timeout),
      stall_limit_(limits.stall_limit) {}

void ws_session::start(std::string client_key) {
  write_control(ws::switching_protocols(client_key));
  watch_idle();
  read_next();
}

void ws_session::read_next() {
  socket_.async_read_some(
      asio::buffer(chunk_),
      [self = shared_from_this()](error_code ec, std::size_t n) { self->on_read(ec, n); });
}

void ws_session::on_read(error_code ec, std::size_t bytes) {
  if (ec) {
    if (!quiet_end(ec)) core::log_error("realtime: read failed: " + ec.message());
    return end();
  }
  heard_ = true;
  in_.append(chunk_.data(), bytes);
  // Whole frames are counted in used and erased together after the loop. If 35 bytes hold frames
  // of 10 and 20, used ends at 30 and the last 5 stay in in_ for the next read to complete.
  std::size_t used = 0;
  for (;;) {
    auto e = reader_.next(std::string_view(in_).substr(used));
    if (e.what == ws::frame_event::kind::need_more) break;
    used += e.consumed;
    if (!handle(e)) return;
  }
  in_.erase(0, used);
  read_next();
}

bool ws_session::handle(ws::frame_event& e) {
  using kind = ws::frame_event::kind;
  switch (e.what) {
    case kind::message:
      if (!e.text) {
        send(error_frame(nullptr, "Frames must be JSON text.").dump());
      } else {
        for (const auto& reply : subscriber_.handle(e.payload)) send(reply.dump());
      }
      return true;
    case kind::ping:
      write_control(control_frame(ws::opcode::pong, e.payload));
      return true;
    case kind::close:  // the peer's code, echoed
    case kind::fail:   // ours for what was broken
      close_with(e.close_code);
      return false;
    case kind::need_more:
    case kind::fragment:
    case kind::pong:
      return true;
  }
  return true;
}

void ws_session::send(std::string frame) {
  after_push(outbox_.push(queued_frame(std::move(frame))));
}

void ws_session::offer(std::vector<queued_frame> frames) {
  for (auto& frame : frames) {
    const auto pushed = outbox_.push(std::move(frame));
    after_push(pushed);
    if (pushed == outbox::push_result::overflow || pushed == outbox::push_result::closed) return;
  }
}

void ws_session::end_ended_sessions(std::uint64_t cutoffs_generation) {
  for (const auto& refusal : subscriber_.end_ended_sessions(cutoffs_generation))
    send(refusal.dump());
}

void ws_session::shed(std::string reason) {
  asio::post(socket_.get_executor(), [self = shared_from_this(), reason = std::move(reason)] {
    if (self->closing_ || !self->socket_.is_open()) return;
    // The reason goes ahead of the changes waiting, which the close drops.
    std::string frame;
    ws::append_frame(frame, ws::opcode::text, error_frame(nullptr, reason).dump());
    // Appended directly, not through write_control, which could start a write with the reason
    // alone: this way the reason and the close frame leave in the same write.
    self->control_ += frame;
    // 1013: try again later.
    self->close_with(1013);
  });
}

// Posting keeps the socket and timers on the event loop whichever thread pushed, and no write
// starts inside the caller.
void ws_session::after_push(outbox::push_result pushed) {
  switch (pushed) {
    case outbox::push_result::start_writer:
      asio::post(socket_.get_executor(), [self = shared_from_this()] { self->write_next(); });
      break;
    case outbox::push_result::behind:
      asio::post(socket_.get_executor(), [self = shared_from_this()] { self->watch_stall(); });
      break;
    case outbox::push_result::overflow:
      asio::post(socket_.get_executor(), [self = shared_from_this()] { self->cut_off(); });
      break;
    case outbox::push_result::queued:
    case outbox::push_result::closed:
      break;
  }
}

void ws_session::write_control(std::string bytes) {
  if (closing_) return;
  // Pongs pile up only for a client that pings without reading the answers.
  if (control_.size() + bytes.size() > max_pending_control) return cut_off();
  control_ += bytes;
  // If the claim fails, the writer already under way picks control_ up in its next write_next.
  if (outbox_.claim_writer()) write_next();
}

void ws_session::close_with(std::uint16_t code) {
  if (closing_) return;
  control_ += control_frame(ws::opcode::close, ws::close_payload(code));
  // Set before the writer is claimed, because write_next copies it into last_write_. A write
  // already out keeps last_write_ false, so on_write goes round once more to send the close frame.
  closing_ = true;
  // Changes queued after the close frame would never be read.
  outbox_.close();
  if (outbox_.claim_writer()) write_next();
}

void ws_session::write_next() {
  if (!socket_.is_open()) return;
  batch_.clear();
  outbox_.take(batch_, max_write_batch, !control_.empty());
  if (batch_.empty() && control_.empty()) return;
  out_.clear();
  // The swap puts control bytes ahead of the batch and leaves control_ empty for what arrives
  // during this write. out_ must not change until on_write runs.
  out_.swap(control_);
  last_write_ = closing_;
  for (const auto& frame : batch_) {
    ws::append_frame(out_, ws::opcode::text, frame.head ? *frame.head : std::string_view(),
                     frame.tail ? *frame.tail : std::string_view());
  }
  asio::async_write(
      socket_, asio::buffer(out_),
      [self = shared_from_this()](error_code ec, std::size_t n) { self->on_write(ec, n); });
}

void ws_session::on_write(error_code ec, std::size_t) {
  if (ec) {
    if (!quiet_end(ec)) core::log_error("realtime: write failed: " + ec.message());
    return end();
  }
  if (last_write_) {
    // The close frame is out: the client may not send anything more, so the connection ends.
    error_code ignored;
    socket_.shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
    return end();
  }
  write_next();
}

// A ping at half the idle time; a client that answers nothing by the next check has gone.
void ws_session::watch_idle() {
  idle_timer_.expires_after(std::chrono::milliseconds(idle_timeout_) / 2);
  idle_timer_.async_wait([self = shared_from_this()](error_code ec) {
    if (ec || !self->socket_.is_open()) return;
    // With a 60 s timeout the checks come every 30 s. A client last heard at 10 s has heard_
    // cleared at 30, is pinged at 60 and dropped at 90, unless any bytes, a pong included, set
    // heard_ again.
    if (self->heard_) {
      self->heard_ = false;
      self->pinged_ = false;
    } else if (!self->pinged_) {
      self->pinged_ = true;
      self->write_control(control_frame(ws::opcode::ping, {}));
    } else {
      return self->end();
    }
    self->watch_idle();
  });
}

void ws_session::watch_stall() {
  stall_timer_.expires_after(stall_limit_);
  // The progress mark is taken as the wait is armed, so each check judges that wait alone. A
  // client still behind but not stalled gets another full wait with a new mark.
  stall_timer_.async_wait([self = shared_from_this(), mark = outbox_.progress()](error_code ec) {
    if (ec || !self->socket_.is_open()) return;
    bool stalled = false;
    if (!self->outbox_.still_behind(mark, stalled)) return;
    if (stalled) return self->cut_off();
    self->watch_stall();
  });
}

// The peer stopped reading: a close frame would queue behind the stuck writes, so the
// connection is dropped at once. The client reconnects and subscribes again.
void ws_session::cut_off() {
  core::log_info("realtime: disconnected a subscriber that fell behind");
  error_code ignored;
  socket_.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
  end();
}

// Can run more than once: closing the socket aborts pending operations, whose handlers come back
// here. Cancelling the timers makes their handlers finish now and release their hold on the
// session.
void ws_session::end() {
  outbox_.close();
  idle_timer_.cancel();
  stall_timer_.cancel();
  error_code ignored;
  socket_.close(ignored);
}

}  // namespace veltrano::realtime
