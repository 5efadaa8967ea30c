/*
 * Checks that callbacks sent through a mailbox run on the thread driving its io_context, in the
 * order each sender sent them, and that they still arrive when the loop is blocked or when a
 * callback sends another. Each test has its own loop and learns from a promise, fulfilled in the
 * last callback, that everything came in.
 */
#include "http/loop_mailbox.h"

#include <gtest/gtest.h>

#include <atomic>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/post.hpp>
#include <future>
#include <thread>
#include <vector>

namespace veltrano::http {
namespace {

namespace asio = boost::asio;

// The loop's thread, as the server runs one.
struct running_loop {
  asio::io_context ioc{1};
  asio::executor_work_guard<asio::io_context::executor_type> work{ioc.get_executor()};
  loop_mailbox mail{ioc};
  // Declared last because the thread enters run() as soon as it is built: the mailbox and the work
  // guard, which keeps run() from returning while idle, must exist by then.
  std::thread thread{[this] { ioc.run(); }};

  ~running_loop() {
    work.reset();
    // Makes run() return even with callbacks still queued; the join then ends the thread before
    // the members it uses are destroyed.
    ioc.stop();
    thread.join();
  }
};

TEST(LoopMailbox, MailFromManyThreadsArrivesOnTheLoopInEachSendersOrder) {
  running_loop loop;
  constexpr int senders = 4;
  constexpr int each = 5000;
  std::vector<std::vector<int>> seen(senders);  // touched on the loop only
  std::atomic<bool> off_loop{false};
  std::promise<void> all_in;
  int delivered = 0;
  std::vector<std::thread> threads;
  for (int s = 0; s < senders; ++s) {
    threads.emplace_back([&, s] {
      for (int i = 0; i < each; ++i) {
        loop.mail.send([&, s, i] {
          if (std::this_thread::get_id() != loop.thread.get_id()) off_loop = true;
          seen[s].push_back(i);
          // A plain int is enough, as the callbacks run one at a time on the loop; the 20000th (4
          // * 5000) fulfils the promise.
          if (++delivered == senders * each) all_in.set_value();
        });
      }
    });
  }
  for (auto& t : threads) t.join();
  ASSERT_EQ(all_in.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_FALSE(off_loop);
  for (int s = 0; s < senders; ++s) {
    ASSERT_EQ(seen[s].size(), static_cast<std::size_t>(each)) << s;
    for (int i = 0; i < each; ++i) ASSERT_EQ(seen[s][i], i) << s;
  }
}

TEST(LoopMailbox, MailSentWhileTheLoopIsBusyOrFromItsOwnMailArrives) {
  running_loop loop;
  std::promise<void> release;
  std::promise<void> done;
  // The loop is held up while mail comes in; mail sent from delivered mail goes out too.
  asio::post(loop.ioc, [f = release.get_future().share()] { f.wait(); });
  loop.mail.send([&] { loop.mail.send([&] { done.set_value(); }); });
  release.set_value();
  EXPECT_EQ(done.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
}

}  // namespace
}  // namespace veltrano::http
