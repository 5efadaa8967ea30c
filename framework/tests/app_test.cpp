/*
 * Runs whole applications on the headless engine and checks the order of startup, the failures and
 * the exit codes. Each test prepares the engine first, by queuing steps or telling it to refuse
 * something, because the builder then takes ownership of it. build reports thread and display
 * problems as errors, while window and hook failures show up only in the exit code and on stderr.
 */
#include <gtest/gtest.h>

#include <thread>

#include "framework/builder.h"
#include "framework/headless/headless_engine.h"
#include "framework/tests/test_support.h"

namespace veltrano::framework {
namespace {

using headless::HeadlessEngine;

TEST(App, CreatesTheWindowsThenCallsTheHookAndEndsWithTheLastWindow) {
  auto engine = std::make_unique<HeadlessEngine>();
  // Moving the unique_ptr hands over ownership without moving the engine, so this reference stays
  // usable while the app lives.
  HeadlessEngine& headless = *engine;
  std::vector<std::string> order;
  headless.then([&](HeadlessEngine& e) {
    order.push_back("step");
    EXPECT_EQ(e.served_scheme(), "veltrano");
    EXPECT_EQ(std::string(e.request("veltrano://localhost/").body.size(), 'x').size(), 27u);
    // Closing the only window is what lets run_until_closed return.
    e.close_window("main");
  });
  Builder builder(std::move(engine));
  builder.setup([&](App& app) -> Status {
    auto& e = static_cast<HeadlessEngine&>(app.engine());
    // The count recorded in the text shows that the window exists before the hook runs.
    order.push_back("hook with " + std::to_string(e.windows().size()) + " window");
    return std::nullopt;
  });
  auto app = std::move(builder).build(testing::test_context());
  ASSERT_TRUE(app.ok());
  EXPECT_EQ(app.value()->run_until_closed(), 0);
  EXPECT_EQ(order, (std::vector<std::string>{"hook with 1 window", "step"}));
  // The engine still lists the window after it closed, so its title can be checked here.
  ASSERT_EQ(headless.windows().size(), 1u);
  EXPECT_EQ(headless.windows()[0].settings.title, "Veltrano");
}

TEST(App, RefusesToBuildOffTheMainThreadOrWithoutADisplay) {
  // Starts as an error so that a thread that never assigned it could not pass for success; join
  // makes the result ready to read.
  Expected<std::unique_ptr<App>> off_main = Error{"not run"};
  std::thread([&] {
    off_main = Builder(std::make_unique<HeadlessEngine>()).build(testing::test_context());
  }).join();
  ASSERT_FALSE(off_main.ok());
  EXPECT_EQ(off_main.error().message, "the event loop must be created on the main thread");

  auto engine = std::make_unique<HeadlessEngine>();
  engine->refuse_event_loop("cannot open display");
  auto no_display = Builder(std::move(engine)).build(testing::test_context());
  ASSERT_FALSE(no_display.ok());
  EXPECT_EQ(no_display.error().message, "cannot open display");
}

TEST(App, WindowOrHookFailureEndsTheLoopWith101) {
  auto engine = std::make_unique<HeadlessEngine>();
  engine->refuse_windows("the web view could not start");
  bool hook_ran = false;
  Builder builder(std::move(engine));
  builder.setup([&](App&) -> Status {
    hook_ran = true;
    return std::nullopt;
  });
  auto app = std::move(builder).build(testing::test_context());
  // The build succeeds because the refused window comes to light only when the app runs.
  ASSERT_TRUE(app.ok());
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(app.value()->run_until_closed(), 101);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "failed to set up the application: window \"main\": the web view could not start\n");
  // A failed window stops the setup before the hook is called.
  EXPECT_FALSE(hook_ran);

  Builder failing(std::make_unique<HeadlessEngine>());
  failing.setup([](App&) -> Status { return Error{"hook failed"}; });
  auto second = std::move(failing).build(testing::test_context());
  ASSERT_TRUE(second.ok());
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(second.value()->run_until_closed(), 101);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "failed to set up the application: hook failed\n");
}

TEST(App, RunEndsTheProcessWithExitCodeZero) {
  // The block runs in a child process, since run() ends the process it is in. If the build failed,
  // the block would finish without exiting and the test would fail. The empty pattern accepts any
  // stderr output.
  EXPECT_EXIT(
      {
        auto engine = std::make_unique<HeadlessEngine>();
        engine->then([](HeadlessEngine& e) { e.close_window("main"); });
        auto app = Builder(std::move(engine)).build(testing::test_context());
        if (app.ok()) app.value()->run();
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace veltrano::framework
