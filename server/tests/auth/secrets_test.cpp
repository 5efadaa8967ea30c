/*
 * Exercises secrets stored one file per name under a data directory: created on first use,
 * readable by the owner alone, and returned unchanged afterwards, even when several threads ask
 * first at once. A configured value takes precedence and leaves the folder without that file. Each
 * test has its own temporary directory, so no secret carries over between them.
 */
#include "auth/secrets.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <thread>
#include <vector>

#include "temp_dir.h"

namespace veltrano::auth {
namespace {

mode_t mode_of(const std::filesystem::path& p) {
  struct stat st {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
  // The mask drops the file-type bits, so a directory and a regular file can both be compared with
  // plain permission values.
  return st.st_mode & 0777;
}

TEST(Secrets, GeneratedOncePrivateAndStable) {
  testkit::temp_dir tmp;
  core::settings s;
  s.data_dir = tmp.path();
  auto first = load_or_create_secret(s);
  ASSERT_TRUE(first.ok()) << first.err().message;
  EXPECT_EQ(first->size(), 64u);
  EXPECT_EQ(first->find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(mode_of(tmp.path() / "secrets" / "jwt_secret"), 0600u);
  EXPECT_EQ(mode_of(tmp.path() / "secrets"), 0700u);
  EXPECT_EQ(*load_or_create_secret(s), *first);

  auto other = server_secret(tmp.path(), "code_hmac");
  ASSERT_TRUE(other.ok());
  EXPECT_NE(*other, *first);
}

TEST(Secrets, ConcurrentFirstCallsAgree) {
  testkit::temp_dir tmp;
  std::vector<std::string> got(8);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < got.size(); ++i) {
    // The index is captured by value because the loop goes on changing it; each thread writes its
    // own preallocated element, so no lock is needed.
    threads.emplace_back([&, i] { got[i] = server_secret(tmp.path(), "shared").value(); });
  }
  for (auto& t : threads) t.join();
  for (const auto& g : got) EXPECT_EQ(g, got[0]);
  size_t files = 0;
  for ([[maybe_unused]] const auto& e :
       std::filesystem::directory_iterator(tmp.path() / "secrets")) {
    ++files;
  }
  EXPECT_EQ(files, 1u);  // no leftover temporary files
}

TEST(Secrets, SettingWinsAndNamesCannotEscapeTheFolder) {
  testkit::temp_dir tmp;
  core::settings s;
  s.data_dir = tmp.path();
  s.jwt_secret = "from-settings";
  EXPECT_EQ(*load_or_create_secret(s), "from-settings");
  EXPECT_FALSE(std::filesystem::exists(tmp.path() / "secrets" / "jwt_secret"));
  for (const char* bad : {"../x", "", "a/b", "UPPER", "dot.name"}) {
    EXPECT_FALSE(server_secret(tmp.path(), bad).ok()) << bad;
  }
}

}  // namespace
}  // namespace veltrano::auth
