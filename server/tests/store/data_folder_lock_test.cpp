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

}  // namespace
}  // namespace veltrano::store
