/*
 * Runs path_command on a table of commands with expected JSON answers, then on inputs that must
 * fail. The directories are fixed values, so the results do not depend on the environment of the
 * machine.
 */
#include "framework/path_commands.h"

#include <gtest/gtest.h>

namespace veltrano::framework {
namespace {

TEST(PathCommands, AnswerLikeThePathModule) {
  // The values follow the field order of KnownDirectories, ending with the executable folder and
  // the identifier.
  const KnownDirectories dirs{
      "/home/u",        "/tmp",     "/home/u/.config", "/home/u/.local/share",
      "/home/u/.cache", "/opt/app", "com.example.app"};
  struct Case {
    const char* command;
    nlohmann::json args;
    nlohmann::json expected;
  };
  // In the join row "../c" cancels "b", leaving "/a/c"; in the normalize row "c/.." cancels itself
  // and the trailing "/" is dropped.
  const Case cases[] = {
      {"basename", {{"path", "/a/b/c.txt"}}, "c.txt"},
      {"basename", {{"path", "/a/b/c.txt"}, {"ext", ".txt"}}, "c"},
      {"basename", {{"path", "/a/b/"}}, "b"},
      {"dirname", {{"path", "/a/b/c.txt"}}, "/a/b"},
      {"extname", {{"path", "/a/b/c.tar.gz"}}, "gz"},
      {"is_absolute", {{"path", "/a"}}, true},
      {"is_absolute", {{"path", "a/b"}}, false},
      {"join", {{"paths", {"/a", "b", "../c"}}}, "/a/c"},
      {"normalize", {{"path", "/a/./b//c/.."}}, "/a/b"},
      {"resolve_directory", {{"directory", "app_config"}}, "/home/u/.config/com.example.app"},
      {"resolve_directory", {{"directory", "temp"}, {"path", "x.log"}}, "/tmp/x.log"},
  };
  for (const Case& c : cases) {
    auto answer = path_command(c.command, c.args, dirs);
    // The message is streamed only when the check fails, so error() is not called on a good
    // answer.
    ASSERT_TRUE(answer.ok()) << c.command << " " << c.args << ": " << answer.error().message;
    EXPECT_EQ(answer.value(), c.expected) << c.command << " " << c.args;
  }
  // The failures are a path without an extension, an unknown directory name and list items that
  // are numbers.
  EXPECT_FALSE(path_command("extname", {{"path", "/a/b"}}, dirs).ok());
  EXPECT_FALSE(path_command("resolve_directory", {{"directory", "nowhere"}}, dirs).ok());
  EXPECT_FALSE(path_command("join", {{"paths", {1, 2}}}, dirs).ok());
}

}  // namespace
}  // namespace veltrano::framework
