#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string_view>

namespace veltrano::rest {

// What reads of each shape (a table with the same columns, embeds, filter columns and
// operators, order and limit; the filters' values aside) have cost lately, so that an event
// loop hands a costly read to the pool before it begins rather than running it while the
// loop's other connections wait. Shared by every thread; a lost update only blurs the average.
class read_costs {
 public:
  // Above this, a shape's reads run on the pool.
  static constexpr std::chrono::microseconds costly_from{300};

  static std::uint64_t shape_of(std::string_view table, std::string_view query);
  bool costly(std::uint64_t shape) const;
  void record(std::uint64_t shape, std::chrono::nanoseconds spent);

 private:
  struct slot {
    std::atomic<std::uint64_t> shape{0};
    std::atomic<std::uint32_t> micros{0};
  };
  slot& at(std::uint64_t shape) { return slots_[shape % slots_.size()]; }
  const slot& at(std::uint64_t shape) const { return slots_[shape % slots_.size()]; }

  std::array<slot, 512> slots_{};
};

}  // namespace veltrano::rest
