#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

namespace veltrano::http {

// The places each clinic holds among the requests that wait for the database's writer (and
// other answers that wait for work elsewhere): one clinic holds at most `per_group`, so its
// burst is refused at once while every other clinic's writes still find a place. Thread-safe.
class write_places {
 public:
  explicit write_places(std::size_t per_group) : per_group_(per_group) {}

  // False when `group` already holds all its places.
  bool take(const std::string& group);
  void give(const std::string& group);

 private:
  const std::size_t per_group_;
  std::mutex mutex_;
  std::unordered_map<std::string, std::size_t> held_;
};

}  // namespace veltrano::http
