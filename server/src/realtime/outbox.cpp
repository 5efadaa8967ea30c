#include "realtime/outbox.h"

namespace veltrano::realtime {

outbox::outbox(std::size_t max_frames, std::size_t max_bytes)
    : max_frames_(max_frames), max_bytes_(max_bytes) {}

outbox::push_result outbox::push(std::string frame) {
  std::lock_guard lock(mutex_);
  if (closed_) return push_result::closed;
  if (frames_.size() + 1 > max_frames_ || bytes_ + frame.size() > max_bytes_) {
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

std::optional<std::string> outbox::take() {
  std::lock_guard lock(mutex_);
  if (closed_ || frames_.empty()) {
    writing_ = false;
    return std::nullopt;
  }
  std::string frame = std::move(frames_.front());
  frames_.pop_front();
  bytes_ -= frame.size();
  return frame;
}

void outbox::close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  frames_.clear();
  bytes_ = 0;
}

}  // namespace veltrano::realtime
