#include "core/log.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/thread_name.h"

namespace veltrano::core {
namespace {

using namespace std::chrono_literals;

// A thread writes its own batch once it is this large, without waiting for the flusher.
constexpr std::size_t batch_bytes = 64 * 1024;
constexpr auto flush_every = 500ms;

std::mutex& output_mutex() {
  static std::mutex m;
  return m;
}

void write_out(std::string_view text) {
  if (text.empty()) return;
  std::lock_guard lock(output_mutex());
  std::fwrite(text.data(), 1, text.size(), stderr);
}

void write_line(std::string_view prefix, std::string_view line) {
  std::string out;
  out.reserve(prefix.size() + line.size() + 1);
  out.append(prefix).append(line).push_back('\n');
  write_out(out);
}

// One thread's pending access lines. Its lock is taken by that thread for each line and by
// the flusher twice a second, so it is practically never contended.
struct line_buffer {
  std::mutex mutex;
  std::string text;

  std::string take() {
    std::string out;
    std::lock_guard lock(mutex);
    out.swap(text);
    return out;
  }
};

// Every live thread's buffer, and the thread that writes them out on a timer.
class buffers {
 public:
  static buffers& instance() {
    static buffers b;
    return b;
  }

  void add(std::shared_ptr<line_buffer> b) {
    std::lock_guard lock(mutex_);
    all_.push_back(std::move(b));
    if (!flusher_.joinable())
      flusher_ = std::thread([this] {
        name_this_thread("vt-log");
        run();
      });
  }

  void remove(const line_buffer* b) {
    std::lock_guard lock(mutex_);
    std::erase_if(all_, [b](const auto& p) { return p.get() == b; });
  }

  void flush_all() {
    std::vector<std::shared_ptr<line_buffer>> snapshot;
    {
      std::lock_guard lock(mutex_);
      snapshot = all_;
    }
    std::string out;
    for (const auto& b : snapshot) out += b->take();
    write_out(out);
  }

  ~buffers() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    if (flusher_.joinable()) flusher_.join();
    flush_all();
  }

 private:
  buffers() = default;

  void run() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
      wake_.wait_for(lock, flush_every);
      lock.unlock();
      flush_all();
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<std::shared_ptr<line_buffer>> all_;
  bool stopping_ = false;
  std::thread flusher_;
};

// The calling thread's buffer: registered on first use, written out when the thread ends.
class thread_buffer {
 public:
  thread_buffer() : owner_(buffers::instance()), buffer_(std::make_shared<line_buffer>()) {
    owner_.add(buffer_);
  }
  ~thread_buffer() {
    owner_.remove(buffer_.get());
    write_out(buffer_->take());
  }
  line_buffer& get() { return *buffer_; }

 private:
  buffers& owner_;
  std::shared_ptr<line_buffer> buffer_;
};

}  // namespace

void log_info(std::string_view line) {
  write_line("", line);
}
void log_error(std::string_view line) {
  write_line("error: ", line);
}

void log_request(std::string_view line) {
  thread_local thread_buffer mine;
  line_buffer& b = mine.get();
  std::string full;
  {
    std::lock_guard lock(b.mutex);
    b.text.append(line).push_back('\n');
    if (b.text.size() < batch_bytes) return;
    full.swap(b.text);
  }
  write_out(full);
}

void flush_log() {
  buffers::instance().flush_all();
}

}  // namespace veltrano::core
