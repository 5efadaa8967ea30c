/*
 * Sends JSON messages through the command bridge as a page would and checks the JSON answers.
 * run_steps builds the app and runs a test's steps inside the loop, and call wraps one message and
 * its answer. The tests cover permission checks, served and unserved commands, malformed input and
 * the delivery of events. The grants and settings they rely on come from the shared test context.
 */
#include <gtest/gtest.h>

#include "framework/builder.h"
#include "framework/headless/headless_engine.h"
#include "framework/tests/test_support.h"

namespace veltrano::framework {
namespace {

using headless::HeadlessEngine;

// Builds an app on the headless engine, runs the steps inside its loop, then closes "main".
int run_steps(std::function<void(HeadlessEngine&)> steps) {
  auto engine = std::make_unique<HeadlessEngine>();
  HeadlessEngine& headless = *engine;
  headless.then(std::move(steps));
  // Queued last so that the test's own steps still find the window open.
  headless.then([](HeadlessEngine& e) { e.close_window("main"); });
  auto app = Builder(std::move(engine)).build(testing::test_context());
  EXPECT_TRUE(app.ok());
  // A failed build gives -1, which keeps the missing app from being used.
  return app.ok() ? app.value()->run_until_closed() : -1;
}

nlohmann::json call(HeadlessEngine& e, const char* window, PageOrigin origin,
                    const nlohmann::json& message) {
  // parse throws on an answer that is not JSON, which fails the test.
  return nlohmann::json::parse(e.call(window, std::move(origin), message.dump()));
}

TEST(CommandBridge, JudgesEveryCallBeforeRunningIt) {
  const int code = run_steps([](HeadlessEngine& e) {
    const auto local = PageOrigin::application();
    // This call succeeds and serves as the baseline for the refusals below.
    const auto size = call(e, "main", local, {{"id", 1}, {"cmd", "window:inner_size"}});
    EXPECT_TRUE(size["ok"]);
    EXPECT_EQ(size["id"], 1);
    EXPECT_EQ(size["value"], (nlohmann::json{{"width", 1280}, {"height", 800}}));

    struct Refused {
      const char* window;
      PageOrigin origin;
      const char* key;
    };
    // Against the call above, the first row changes only the origin, the second only the case of
    // the window label, and the last two only the command.
    const Refused refused[] = {
        {"main", PageOrigin::remote("https://app.example.com/"), "window:inner_size"},
        {"Main", local, "window:inner_size"},
        {"main", local, "window:close"},
        {"main", local, "log:log"},
    };
    for (const auto& r : refused) {
      const auto answer = call(e, r.window, r.origin, {{"id", 2}, {"cmd", r.key}});
      EXPECT_FALSE(answer["ok"]) << r.key;
      // The authority's missing-grant errors contain "not allowed", while an explicit denial reads
      // "is denied", so this tells the two apart.
      EXPECT_NE(answer["error"].get<std::string>().find("not allowed"), std::string::npos);
    }
    EXPECT_EQ(e.windows().size(), 1u);
  });
  EXPECT_EQ(code, 0);
}

TEST(CommandBridge, ServedAndUnservedCommands) {
  run_steps([](HeadlessEngine& e) {
    const auto local = PageOrigin::application();
    EXPECT_EQ(call(e, "main", local, {{"id", 1}, {"cmd", "app:name"}})["value"], "Veltrano");
    EXPECT_EQ(call(e, "main", local, {{"id", 1}, {"cmd", "window:title"}})["value"], "Veltrano");
    const auto joined = call(e, "main", local,
                             {{"id", 1}, {"cmd", "path:join"}, {"args", {{"paths", {"/a", "b"}}}}});
    EXPECT_EQ(joined["value"], "/a/b");
    // The error names the platform instead of a missing permission, so this command fails for
    // another reason than the refused ones.
    const auto image = call(e, "main", local, {{"id", 3}, {"cmd", "image:from_bytes"}});
    EXPECT_FALSE(image["ok"]);
    EXPECT_EQ(image["error"], "command image:from_bytes is not available on this platform");
    // Without "args" there is no "paths" list, so the command itself reports the error.
    const auto bad_args = call(e, "main", local, {{"id", 4}, {"cmd", "path:join"}});
    EXPECT_FALSE(bad_args["ok"]);
  });
}

TEST(CommandBridge, MalformedMessagesGetAnError) {
  run_steps([](HeadlessEngine& e) {
    // In turn: text that is not JSON, JSON that is not an object, a message without an id and one
    // without a command.
    for (const char* message : {"not json", "[1]", "{\"cmd\":\"app:name\"}", "{\"id\":1}"}) {
      const auto answer = nlohmann::json::parse(e.call("main", PageOrigin::application(), message));
      EXPECT_FALSE(answer["ok"]) << message;
      EXPECT_TRUE(answer["error"].is_string()) << message;
    }
  });
}

TEST(CommandBridge, EventsReachTheListeningPage) {
  run_steps([](HeadlessEngine& e) {
    const auto local = PageOrigin::application();
    // Two numbers are in play: the handler 7, which the page chose and gets back with each event,
    // and the answer's value, which identifies the listener for unlisten.
    const auto listener =
        call(e, "main", local,
             {{"id", 1}, {"cmd", "event:listen"}, {"args", {{"event", "saved"}, {"handler", 7}}}});
    // A failed ASSERT leaves only this lambda; the queued step that closes the window is separate
    // from it.
    ASSERT_TRUE(listener["ok"]);
    call(e, "main", local,
         {{"id", 2}, {"cmd", "event:emit"}, {"args", {{"event", "saved"}, {"payload", 42}}}});
    // Stops here unless there is exactly one message, since the next line reads the first entry.
    ASSERT_EQ(e.page_messages().size(), 1u);
    const auto delivered = nlohmann::json::parse(e.page_messages()[0].second);
    EXPECT_EQ(delivered["handler"], 7);
    EXPECT_EQ(delivered["payload"], 42);
    const auto stop = call(e, "main", local,
                           {{"id", 3},
                            {"cmd", "event:unlisten"},
                            {"args", {{"event", "saved"}, {"id", listener["value"]}}}});
    EXPECT_TRUE(stop["ok"]);
    call(e, "main", local, {{"id", 4}, {"cmd", "event:emit"}, {"args", {{"event", "saved"}}}});
    // The count is still 1, so the second emit reached no listener.
    EXPECT_EQ(e.page_messages().size(), 1u);
  });
}

}  // namespace
}  // namespace veltrano::framework
