/*
 * Checks the application context that generate_context builds from the embedded web files: its
 * configuration, its window icon and its table of granted commands. All tests but the last read
 * one context that is built on first use and then shared. The command tests look at the authority
 * first as stored data and then through judge_request, so a wrong table and a wrong judgement show
 * up separately. The last test builds contexts of its own from given texts, to show that one
 * malformed text is enough to raise ContextBuildFailure.
 */
#include <gtest/gtest.h>

#include <map>

#include "src/context/context_build_failure.h"
#include "src/context/generate_context.h"
#include "src/context/hosted_address.h"
#include "src/context/web_files.h"

namespace veltrano::context {
namespace {

using framework::PageOrigin;

// Built on the first call and kept until the process ends. If the build throws, the static stays
// uninitialised and the next call tries again, so the failure shows in each test that uses it.
const framework::ApplicationContext& context() {
  static const framework::ApplicationContext built = generate_context(generated::web_files());
  return built;
}

TEST(GenerateContext, IdentityWindowAndPackage) {
  const auto& config = context().configuration;
  EXPECT_EQ(config.product_name, "Veltrano");
  EXPECT_EQ(config.version, "0.1.0");
  EXPECT_EQ(config.identifier, "com.quensira.dental");
  EXPECT_FALSE(config.main_executable_name.has_value());
  ASSERT_EQ(config.app.windows.size(), 1u);
  const auto& window = config.app.windows[0];
  EXPECT_EQ(window.label, "main");
  EXPECT_EQ(window.title, "Veltrano");
  EXPECT_EQ(window.width, 1280.0);
  EXPECT_EQ(window.height, 800.0);
  EXPECT_TRUE(window.create);
  EXPECT_EQ(window.address.kind, framework::WindowAddress::Kind::external);
  EXPECT_EQ(window.address.external.text(), hosted_address());
  EXPECT_FALSE(config.app.security.content_security_policy.has_value());
  EXPECT_FALSE(config.app.security.development_content_security_policy.has_value());
  EXPECT_TRUE(config.app.security.extra_response_headers.empty());
  EXPECT_FALSE(config.app.security.file_access.enabled);
  EXPECT_TRUE(config.app.security.capabilities.empty());
  EXPECT_FALSE(config.app.tray_icon);
  EXPECT_EQ(config.build.development_address->text(), "http://localhost:5173/");
  EXPECT_EQ(config.build.front_end_folder, "../dist");
  // Vector equality also compares the order, so the same icons listed in another order would fail.
  EXPECT_EQ(
      config.bundle.icon_files,
      (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                                "icons/icon.icns", "icons/icon.ico"}));
  EXPECT_NE(config.bundle.install_mode.kind, framework::WebViewInstallMode::Kind::fixed_runtime);
  EXPECT_TRUE(config.plugins.empty());

  const auto& package = context().package_details;
  EXPECT_EQ(package.name, "Veltrano");
  EXPECT_EQ(package.version, (framework::SemanticVersion{0, 1, 0, {}, {}}));
  EXPECT_EQ(package.authors, "you");
  EXPECT_EQ(package.package_name, "app");
  EXPECT_FALSE(context().application_icon.has_value());
  EXPECT_FALSE(context().plugin_scripts.has_value());
}

TEST(GenerateContext, WindowIconIsThe32By32ToothMark) {
  ASSERT_TRUE(context().window_icon.has_value());
  const auto& icon = *context().window_icon;
  EXPECT_EQ(icon.width, 32u);
  EXPECT_EQ(icon.height, 32u);
  // Four bytes for each pixel: 32 * 32 * 4 = 4096. The assertion ends the test on a mismatch,
  // because the lookups below index the buffer without a bounds check.
  ASSERT_EQ(icon.pixels.size(), 4096u);
  // Alpha is the fourth byte of a pixel. For (16, 12) the index is (12 * 32 + 16) * 4 + 3 = 1603.
  const auto alpha = [&](int x, int y) { return icon.pixels[(y * 32 + x) * 4 + 3]; };
  EXPECT_EQ(alpha(0, 0), 0);
  EXPECT_EQ(alpha(16, 12), 255);
  const std::uint8_t* centre = &icon.pixels[(12 * 32 + 16) * 4];
  EXPECT_GT(centre[2], centre[0]);  // blue fill
}

TEST(GrantedCommands, NinetyTwoAscendingKeysEachGrantedToMainOnly) {
  const auto& table = context().command_authority.table();
  ASSERT_EQ(table.granted.size(), 92u);
  std::map<std::string, int> per_group;
  // Empty text sorts before every non-empty key, so the first comparison passes too.
  std::string previous;
  for (const auto& [key, grants] : table.granted) {
    // Strictly less, so a repeated key would fail as well as a misplaced one.
    EXPECT_LT(previous, key);
    previous = key;
    // The text before the colon names the group: "window:inner_size" counts under "window". A key
    // without a colon would count under its whole text and appear as an extra group below.
    ++per_group[key.substr(0, key.find(':'))];
    ASSERT_EQ(grants.size(), 1u) << key;
    const auto& grant = grants[0];
    ASSERT_EQ(grant.window_patterns.size(), 1u);
    EXPECT_EQ(grant.window_patterns[0].text(), "main");
    EXPECT_TRUE(grant.webview_patterns.empty());
    EXPECT_TRUE(grant.allowed_origin.local());
    EXPECT_FALSE(grant.scope_key.has_value());
  }
  // The counts add up to the keys asserted above: 8 + 4 + 5 + 22 + 8 + 1 + 12 + 4 + 28 = 92.
  EXPECT_EQ(per_group, (std::map<std::string, int>{{"app", 8},
                                                   {"event", 4},
                                                   {"image", 5},
                                                   {"menu", 22},
                                                   {"path", 8},
                                                   {"resources", 1},
                                                   {"tray", 12},
                                                   {"webview", 4},
                                                   {"window", 28}}));
  EXPECT_TRUE(table.denied.empty());
  EXPECT_TRUE(table.command_scopes.empty());
  EXPECT_TRUE(table.global_scopes.empty());
  EXPECT_FALSE(table.judges_own_commands);
}

TEST(GrantedCommands, CatalogueHoldsElevenGroups) {
  const auto& groups = context().command_authority.catalogue().groups;
  std::vector<std::string> keys;
  for (const auto& [key, group] : groups) keys.push_back(key);
  // Two groups here, core and log, have no key in the granted table, so being in the catalogue
  // does not mean that a command is granted.
  EXPECT_EQ(keys, (std::vector<std::string>{"app", "core", "event", "image", "log", "menu", "path",
                                            "resources", "tray", "webview", "window"}));
  // An entry with a colon refers to the set of another group, so this one default set pulls in
  // those of nine groups. The log group below names a permission of its own instead.
  EXPECT_EQ(groups.at("core").default_set.permissions,
            (std::vector<std::string>{"path:default", "event:default", "window:default",
                                      "webview:default", "app:default", "image:default",
                                      "resources:default", "menu:default", "tray:default"}));
  EXPECT_EQ(groups.at("log").default_set.permissions, std::vector<std::string>{"allow-log"});
  EXPECT_EQ(groups.at("window").permissions.at("deny-close").denied_commands,
            std::vector<std::string>{"close"});
}

TEST(GrantedCommands, JudgeRequestEdgeCases) {
  const auto& authority = context().command_authority;
  const auto local = PageOrigin::application();
  struct Case {
    const char* key;
    const char* window;
    bool allowed;
  };
  // Labels must match in full and in case, so "Main" and "main2" are refused a command that "main"
  // may use. The refused keys after them come from the right window. With log:log this holds even
  // though the catalogue's default set for log contains allow-log.
  const Case cases[] = {
      {"window:inner_size", "main", true},
      {"window:inner_size", "Main", false},
      {"window:inner_size", "main2", false},
      {"window:close", "main", false},
      {"window:set_size", "main", false},
      {"webview:create_webview", "main", false},
      {"log:log", "main", false},
      {"menu:popup", "main", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(authority.judge_request(c.key, c.window, c.window, local).ok(), c.allowed)
        << c.key << " from " << c.window;
  }
  // This is the address the main window opens, taken as a remote origin. The grants admit the
  // local origin, so each granted key must be refused here even with the right window label.
  const auto remote = PageOrigin::remote(std::string(hosted_address()));
  for (const auto& [key, grants] : authority.table().granted) {
    EXPECT_FALSE(authority.judge_request(key, "main", "main", remote).ok()) << key;
  }
}

TEST(GenerateContext, AFixedTextThatDoesNotParseStopsTheBuild) {
  // These texts must build first; otherwise a throw below could come from something other than the
  // changed text.
  const ConfigurationTexts good{"https://app.example.com/", "http://localhost:5173/", "0.1.0"};
  EXPECT_NO_THROW(generate_context_from(generated::web_files(), good));
  // Each row replaces one good text: the window address, then the development address, then the
  // version, which has two numbers instead of three.
  const ConfigurationTexts bad[] = {
      {"not an address", good.development_address, good.version},
      {good.window_address, "localhost:5173", good.version},
      {good.window_address, good.development_address, "0.1"},
  };
  for (const auto& texts : bad) {
    EXPECT_THROW(generate_context_from(generated::web_files(), texts), ContextBuildFailure);
  }
}

}  // namespace
}  // namespace veltrano::context
