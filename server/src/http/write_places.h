#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

namespace veltrano::http {

// The places the clinics hold among the requests that wait for the database's writer (and
// other answers that wait for work elsewhere): `total` in all and at most `per_group` for one
// clinic. A quarter of them is kept for clinics holding few: a clinic holding `few` or more
// takes a place only while more than that quarter is free, one holding fewer while more is free
// than its share of the quarter (few hold none of it). So busy clinics, four or forty, never
// hold every place, and a quiet clinic's writes find one; only a crowd of clinics each holding
// a few can take the last. Thread-safe.
class write_places {
 public:
  static constexpr std::size_t few = 8;

  write_places(std::size_t per_group, std::size_t total)
      : per_group_(per_group), total_(total), reserve_(total / 4) {}

  // False when `group` already holds all its places, or the free ones are kept for others.
  bool take(const std::string& group);
  void give(const std::string& group);

 private:
  const std::size_t per_group_;
  const std::size_t total_;
  const std::size_t reserve_;
  std::mutex mutex_;
  std::unordered_map<std::string, std::size_t> held_;
  std::size_t all_held_ = 0;
};

}  // namespace veltrano::http
