/*
 * Carries functions from other threads to one event loop. send stores them and writes to an
 * eventfd, which completes the loop's pending read; the handler runs what is stored, then starts
 * the next read.
 */
#include "http/loop_mailbox.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <boost/asio/buffer.hpp>
#include <cerrno>
#include <system_error>

#include "core/log.h"
#include "core/wake_batch.h"

namespace veltrano::http {

namespace {

int open_eventfd() {
  const int fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), "eventfd");
  return fd;
}

}  // namespace

loop_mailbox::loop_mailbox(boost::asio::io_context& ioc) : wake_(ioc, open_eventfd()) {
  wait_for_mail();
}

void loop_mailbox::send(std::function<void()> fn) {
  bool wake = false;
  {
    std::lock_guard lock(mutex_);
    waiting_.push_back(std::move(fn));
    // Read and set under the lock that guards the box: a send either joins the batch about to be
    // swapped out or sees false and wakes the loop again.
    wake = !woken_;
    woken_ = true;
  }
  if (wake) core::wake_batch::wake(this, &loop_mailbox::wake_loop);
}

void loop_mailbox::wake_loop(void* self) {
  const std::uint64_t one = 1;
  // The counter only fails to take a one when it is near its maximum: the loop is awake then.
  if (::write(static_cast<loop_mailbox*>(self)->wake_.native_handle(), &one, sizeof one) < 0 &&
      errno != EAGAIN)
    core::log_error("a loop could not be woken for its mail");
}

void loop_mailbox::wait_for_mail() {
  // One read takes the whole count and resets it to zero, so several wakes merge. The buffer is a
  // member because it must outlive this call.
  wake_.async_read_some(boost::asio::buffer(&wakes_, sizeof wakes_),
                        [this](boost::system::error_code ec, std::size_t) {
                          if (ec) {
                            if (ec != boost::asio::error::operation_aborted)
                              core::log_error("a loop stopped reading its mail: " + ec.message());
                            return;
                          }
                          deliver();
                          wait_for_mail();
                        });
}

void loop_mailbox::deliver() {
  {
    std::lock_guard lock(mutex_);
    // The functions run after the lock is released, so one of them may call send; its mail waits
    // for the next round.
    delivering_.swap(waiting_);
    woken_ = false;
  }
  for (auto& fn : delivering_) fn();
  delivering_.clear();
}

}  // namespace veltrano::http
