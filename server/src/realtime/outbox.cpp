#include "realtime/outbox.h"

namespace veltrano::realtime {

outbox::outbox(std::size_t max_frames, std::size_t max_bytes)
    : max_frames_(max_frames), max_bytes_(max_bytes) {}

bool outbox::full_for(const queued_frame& frame) const {
  return frames_.size() + 1 > max_frames_ || bytes_ + frame.size() > max_bytes_;
}

outbox::push_result outbox::push(queued_frame frame) {
  std::lock_guard lock(mutex_);
  return enqueue(std::move(frame));
}

outbox::push_result outbox::push_waiting(queued_frame frame, std::chrono::milliseconds patience) {
  std::unique_lock lock(mutex_);
  // A frame too large for an empty outbox never fits.
  while (!closed_ && !frames_.empty() && full_for(frame)) {
    const std::size_t queued = frames_.size();
    room_.wait_for(lock, patience, [&] { return closed_ || frames_.size() < queued; });
    if (!closed_ && frames_.size() >= queued) break;
  }
  return enqueue(std::move(frame));
}

outbox::push_result outbox::enqueue(queued_frame frame) {
  if (closed_) return push_result::closed;
  if (full_for(frame)) {
    closed_ = true;
    frames_.clear();
    bytes_ = 0;
    return push_result::overflow;
  }
  bytes_ += frame.size();
  frames_.push_back(std::move(frame));
  if (writing_) return push_result::queued;
  writing_ = true;
  return push_result::start_writer;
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
  room_.notify_all();
}

bool outbox::claim_writer() {
  std::lock_guard lock(mutex_);
  if (writing_) return false;
  writing_ = true;
  return true;
}

void outbox::close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    frames_.clear();
    bytes_ = 0;
  }
  room_.notify_all();
}

}  // namespace veltrano::realtime
