#include "realtime/outbox.h"

namespace veltrano::realtime {
namespace {

// How far past its bound in bytes an outbox may go before its connection is closed without
// waiting. Bytes only: every frame counts its whole body, though most bodies are shared with
// other connections' frames, so this bounds the entries' memory too. A bound on the count cut
// off clients that were reading, whenever the dispatcher caught up a backlog of small frames
// faster than a write goes out; a client that reads nothing is the stall watch's.
constexpr std::size_t hard_bytes_factor = 4;

}  // namespace

outbox::outbox(std::size_t max_frames, std::size_t max_bytes)
    : max_frames_(max_frames), max_bytes_(max_bytes) {}

bool outbox::over_bound() const {
  return frames_.size() > max_frames_ || bytes_ > max_bytes_;
}

outbox::push_result outbox::push(queued_frame frame) {
  std::lock_guard lock(mutex_);
  if (closed_) return push_result::closed;
  // A frame too large for an empty outbox still goes alone.
  if (!frames_.empty() && bytes_ + frame.size() > hard_bytes_factor * max_bytes_) {
    closed_ = true;
    frames_.clear();
    bytes_ = 0;
    return push_result::overflow;
  }
  bytes_ += frame.size();
  frames_.push_back(std::move(frame));
  if (!writing_) {
    writing_ = true;
    return push_result::start_writer;
  }
  if (!watched_ && over_bound()) {
    watched_ = true;
    return push_result::behind;
  }
  return push_result::queued;
}

std::uint64_t outbox::progress() const {
  std::lock_guard lock(mutex_);
  return taken_;
}

bool outbox::still_behind(std::uint64_t mark, bool& stalled) {
  std::lock_guard lock(mutex_);
  stalled = false;
  if (closed_ || !over_bound()) {
    watched_ = false;
    return false;
  }
  stalled = taken_ == mark;
  return true;
}

void outbox::take(std::vector<queued_frame>& into, std::size_t max_bytes, bool keep_writing) {
  std::lock_guard lock(mutex_);
  if (closed_ || frames_.empty()) {
    writing_ = keep_writing;
    return;
  }
  std::size_t bytes = 0;
  do {
    bytes += frames_.front().size();
    bytes_ -= frames_.front().size();
    into.push_back(std::move(frames_.front()));
    frames_.pop_front();
  } while (!frames_.empty() && bytes + frames_.front().size() <= max_bytes);
  ++taken_;
}

bool outbox::claim_writer() {
  std::lock_guard lock(mutex_);
  if (writing_) return false;
  writing_ = true;
  return true;
}

void outbox::close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  frames_.clear();
  bytes_ = 0;
}

}  // namespace veltrano::realtime
