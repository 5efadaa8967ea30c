#include "store/data_folder_lock.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <string>

#include "temp_dir.h"

namespace veltrano::store {
namespace {

// What an operator may do to the lock's file while a server holds the folder: the folder stays
// held whatever becomes of the file, and is free again once the holder lets go.
TEST(data_folder_lock, HoldsTheFolderWhateverBecomesOfItsFile) {
  struct row {
    const char* what;
    void (*meddle)(const std::filesystem::path& folder);
    bool names_the_holder;
  };
  const row rows[] = {
      {"left alone", [](const std::filesystem::path&) {}, true},
      {"its file removed",
       [](const std::filesystem::path& folder) {
         std::filesystem::remove(folder / "veltrano.lock");
       },
       false},
      {"a new file renamed over it",
       [](const std::filesystem::path& folder) {
         std::ofstream(folder / "new.lock") << "";
         std::filesystem::rename(folder / "new.lock", folder / "veltrano.lock");
       },
       false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    testkit::temp_dir dir;
    std::optional<data_folder_lock> held;
    {
      auto first = data_folder_lock::take(dir.path());
      ASSERT_TRUE(first.ok()) << first.err().message;
      held.emplace(std::move(*first));
    }
    r.meddle(dir.path());
    auto second = data_folder_lock::take(dir.path());
    ASSERT_FALSE(second.ok());
    const std::string pid = " (process " + std::to_string(::getpid()) + ")";
    EXPECT_EQ(second.err().message,
              "the data folder " + dir.path().string() + " is in use by another veltrano-server" +
                  (r.names_the_holder ? pid : std::string()) +
                  "; one data folder serves one server at a time: stop that one first, or give "
                  "this one another folder with --data");
    held.reset();
    EXPECT_TRUE(data_folder_lock::take(dir.path()).ok()) << "free once its holder lets go";
  }
}

// A hard link of the database in another folder is the same file: a second server there is
// refused while the first holds its folder, and may start once it lets go.
TEST(data_folder_lock, HoldsTheDatabaseUnderEveryNameItHas) {
  testkit::temp_dir dir;
  const auto first = dir.path() / "first";
  const auto second = dir.path() / "second";
  std::filesystem::create_directories(first);
  std::filesystem::create_directories(second);
  std::optional<data_folder_lock> held;
  {
    auto taken = data_folder_lock::take(first);
    ASSERT_TRUE(taken.ok()) << taken.err().message;
    held.emplace(std::move(*taken));
  }
  std::filesystem::create_hard_link(first / "veltrano.db", second / "veltrano.db");
  auto refused = data_folder_lock::take(second);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.err().message,
            "the database " + (second / "veltrano.db").string() +
                " is in use by another veltrano-server under another of its names (a hard link "
                "in another folder); one database serves one server at a time: stop that one "
                "first, or give this one a folder of its own with --data");
  held.reset();
  EXPECT_TRUE(data_folder_lock::take(second).ok()) << "free once its holder lets go";
}

}  // namespace
}  // namespace veltrano::store
