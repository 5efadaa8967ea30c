/*
 * Runs the shell's start-up with replaced parts and checks how it ends: with exit code 0, with
 * exit code 101 and a message, or with a StartupFailure. The parts are functions that make the
 * engine and the context, so a test swaps one of them to make that step fail. Where run ends the
 * process, the call sits in a death test's child process; where it throws, the test catches the
 * failure itself. The last test leaves start-up aside and checks the message for an allocation
 * that fails.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <limits>

#include "framework/headless/headless_engine.h"
#include "src/context/context_build_failure.h"
#include "src/context/generate_context.h"
#include "src/context/web_files.h"
#include "src/lib.h"

namespace veltrano::shell {
namespace {

using framework::headless::HeadlessEngine;

// Start-up with the headless engine; the steps run inside its loop after the ready event.
StartupParts headless_parts(std::function<void(HeadlessEngine&)> steps) {
  // steps is captured by value because the engine is made later, after this function has returned.
  return StartupParts{
      [steps] {
        auto engine = std::make_unique<HeadlessEngine>();
        engine->then(steps);
        return std::unique_ptr<framework::Engine>(std::move(engine));
      },
      [] { return context::generate_context(generated::web_files()); },
  };
}

class Startup : public ::testing::Test {
 protected:
  // The threadsafe style starts the test program afresh for each child instead of only forking,
  // which matters because start-up creates a thread.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(Startup, OpensTheMainWindowAndEndsWithZeroWhenItCloses) {
  // The pattern ^$ also demands that the child writes nothing to stderr.
  EXPECT_EXIT(run(headless_parts([](HeadlessEngine& e) {
                const auto& windows = e.windows();
                const bool as_configured =
                    windows.size() == 1 && windows[0].settings.label == "main" &&
                    windows[0].settings.title == "Veltrano" && windows[0].settings.width == 1280 &&
                    windows[0].settings.height == 800 && windows[0].icon.has_value();
                // These steps run in the child, where a failed expectation would not reach the
                // parent, so a mismatch is reported as a different exit code.
                if (!as_configured) e.stop(3);
                e.close_window("main");
              })),
              ::testing::ExitedWithCode(0), "^$");
}

TEST_F(Startup, AFailingContextBuildExits101WithOneLineAndNoWindow) {
  // Exit code 4 would reveal that the engine's loop was reached in spite of the failed build.
  StartupParts parts = headless_parts([](HeadlessEngine& e) { e.stop(4); });
  parts.generate_context = []() -> framework::ApplicationContext {
    throw context::ContextBuildFailure("address has no scheme: \"broken\"");
  };
  // The source position is matched as digits only, so moving code within src/lib.cpp does not
  // break the test.
  EXPECT_EXIT(run(std::move(parts)), ::testing::ExitedWithCode(101),
              "^generated context failed during creation: thread 'context-builder' failed at "
              "src/lib.cpp:[0-9]+:[0-9]+: address has no scheme: \"broken\"\n$");
}

TEST_F(Startup, AThreadThatCannotBeCreatedIsAFatalError) {
  // Atomic because the context is built on another thread when start-up works.
  std::atomic<bool> built = false;
  StartupParts parts = headless_parts([](HeadlessEngine&) {});
  parts.generate_context = [&built] {
    built = true;
    return context::generate_context(generated::web_files());
  };
  // Half of the whole size range cannot be reserved as a stack, so thread creation fails.
  parts.context_stack_size = std::numeric_limits<std::size_t>::max() / 2;
  try {
    run(std::move(parts));
  } catch (const StartupFailure& failure) {
    const std::string message = failure.what();
    const std::string expected = "unable to create thread with 8MiB stack: ";
    const auto at = message.find(expected);
    ASSERT_NE(at, std::string::npos) << message;
    EXPECT_GT(message.size(), at + expected.size()) << "the system's error is missing";
    EXPECT_TRUE(message.starts_with("fatal error at src/lib.cpp:")) << message;
  }
  // The context must not be built on the calling thread as a substitute.
  EXPECT_FALSE(built);
}

TEST_F(Startup, AFailedApplicationBuildIsAFatalError) {
  StartupParts parts = headless_parts([](HeadlessEngine&) {});
  parts.make_engine = [] {
    auto engine = std::make_unique<HeadlessEngine>();
    engine->refuse_event_loop("cannot open a display");
    return std::unique_ptr<framework::Engine>(std::move(engine));
  };
  try {
    run(std::move(parts));
  } catch (const StartupFailure& failure) {
    EXPECT_NE(
        std::string(failure.what()).find("running the application failed: cannot open a display"),
        std::string::npos)
        << failure.what();
  }
}

TEST_F(Startup, AWindowThatCannotBeSetUpExits101) {
  StartupParts parts = headless_parts([](HeadlessEngine&) {});
  parts.make_engine = [] {
    auto engine = std::make_unique<HeadlessEngine>();
    // Here the engine starts and the window fails during set-up, which ends the process instead of
    // throwing as in the test above.
    engine->refuse_windows("the web view could not start");
    return std::unique_ptr<framework::Engine>(std::move(engine));
  };
  EXPECT_EXIT(run(std::move(parts)), ::testing::ExitedWithCode(101),
              "failed to set up the application: window \"main\": the web view could not start");
}

TEST_F(Startup, RunningOutOfMemoryEndsTheProcessNamingTheAmount) {
  // 1 << 62 is 4611686018427387904, the amount named in the message. volatile hides the value from
  // the compiler, which could otherwise reject or drop the allocation.
  volatile std::size_t huge = std::size_t{1} << 62;
  EXPECT_DEATH(
      {
        char* memory = new char[huge];
        memory[0] = 1;
      },
      "memory allocation of 4611686018427387904 bytes failed");
}

}  // namespace
}  // namespace veltrano::shell
