/*
 * Checks which page addresses count as local and which command requests a CommandAuthority lets
 * through. The first test covers page_origin_of alone. The others put requests to judge_request,
 * one on the shared fixture's authority and one on a table built by hand. Each refused row of the
 * fixture test changes the key, the label or the origin of the allowed first row, so a failure
 * points to the part that was misjudged.
 */
#include "framework/permissions.h"

#include <gtest/gtest.h>

#include "framework/page_origin.h"
#include "framework/tests/test_support.h"

namespace veltrano::framework {
namespace {

using testing::local_grant;

// Only the application scheme's own origin is local; every other address is a remote page.
TEST(PageOrigin, IsLocalForTheApplicationSchemeOriginOnly) {
  struct Case {
    const char* address;
    bool local;
  };
  // Scheme and host match in any letter case, and path, query and fragment play no part. A port,
  // or a longer host that only starts with localhost, makes the page remote.
  const Case cases[] = {
      {"veltrano://localhost/", true},
      {"veltrano://localhost/patients?tab=notes#top", true},
      {"VELTRANO://LocalHost/index.html", true},
      {"veltrano://localhost:8080/", false},
      {"veltrano://localhost.example.com/", false},
      {"veltrano://other/", false},
      {"http://localhost/", false},
      {"https://app.veltrano.com/", false},
      {"about:blank", false},
      {"", false},
  };
  for (const Case& c : cases) {
    const PageOrigin origin = page_origin_of(c.address);
    EXPECT_EQ(origin.local, c.local) << c.address;
    if (!c.local) {
      EXPECT_EQ(origin.address, c.address);
    }
  }
}

TEST(JudgeRequest, AllowsLocalPagesOfTheGrantedWindowOnly) {
  const CommandAuthority authority = testing::test_authority();
  struct Case {
    const char* key;
    const char* window;
    PageOrigin origin;
    bool allowed;
  };
  // The fixture grants window:inner_size to "main". It lists window:close and log:log without
  // granting them, and does not know the last key; all three must be refused. "Main" and "main2"
  // show that a label must match whole and in the same case.
  const Case cases[] = {
      {"window:inner_size", "main", PageOrigin::application(), true},
      {"window:inner_size", "Main", PageOrigin::application(), false},
      {"window:inner_size", "main2", PageOrigin::application(), false},
      {"window:inner_size", "main", PageOrigin::remote("https://app.example.com/"), false},
      {"window:close", "main", PageOrigin::application(), false},
      {"log:log", "main", PageOrigin::application(), false},
      {"window:no_such_command", "main", PageOrigin::application(), false},
  };
  for (const Case& c : cases) {
    auto judged = authority.judge_request(c.key, c.window, c.window, c.origin);
    EXPECT_EQ(judged.ok(), c.allowed) << c.key << " from " << c.window;
    if (judged.ok()) {
      // The fixture adds one grant per key, so an allowed request yields exactly one.
      EXPECT_EQ(judged.value().size(), 1u);
    } else {
      EXPECT_NE(judged.error().message.find(c.key), std::string::npos);
    }
  }
}

TEST(JudgeRequest, DeniedKeysAndRemoteGrants) {
  GrantedCommandTable table;
  table.granted["window:title"].push_back(local_grant("main"));
  // The same grant stands in both tables, so this key shows that a denial wins over a grant.
  table.denied["window:title"].push_back(local_grant("main"));
  CommandGrant remote;
  remote.webview_patterns.push_back(LabelPattern::parse("view-*").value());
  // Setting remote_address turns the grant over to matching remote pages; the application's own
  // pages are then refused, as the fourth check expects.
  remote.allowed_origin.remote_address = LabelPattern::parse("https://app.example.com/*").value();
  table.granted["path:join"].push_back(remote);
  const CommandAuthority authority({}, std::move(table));

  EXPECT_FALSE(
      authority.judge_request("window:title", "main", "main", PageOrigin::application()).ok());
  EXPECT_TRUE(authority
                  .judge_request("path:join", "other", "view-1",
                                 PageOrigin::remote("https://app.example.com/x"))
                  .ok());
  EXPECT_FALSE(authority
                   .judge_request("path:join", "other", "view-1",
                                  PageOrigin::remote("https://evil.example/x"))
                   .ok());
  EXPECT_FALSE(
      authority.judge_request("path:join", "other", "view-1", PageOrigin::application()).ok());
  // Only the third argument differs from the allowed request: "main" does not match the webview
  // pattern "view-*".
  EXPECT_FALSE(authority
                   .judge_request("path:join", "other", "main",
                                  PageOrigin::remote("https://app.example.com/x"))
                   .ok());
}

}  // namespace
}  // namespace veltrano::framework
