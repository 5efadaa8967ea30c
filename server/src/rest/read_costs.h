#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string_view>

namespace veltrano::rest {

// What reads of each shape (a table with the same columns, embeds, filter columns and
// operators, order and limit; the filters' values aside) by each clinic have cost lately, so
// that an event loop hands a costly read to the pool before it begins rather than running it
// while the loop's other connections wait, and the pool counts it against that clinic's share.
// Shared by every thread; a lost update only blurs the average.
class read_costs {
 public:
  // Above this, a shape's reads run on the pool.
  static constexpr std::chrono::microseconds costly_from{300};

  // The shape of a read by `share` (its clinic): one clinic's slow reads of a shape say nothing
  // of another's, whose tables may be a hundred times smaller.
  static std::uint64_t shape_of(std::string_view table, std::string_view query,
                                std::string_view share = {});
  bool costly(std::uint64_t shape) const;
  // What reads of the shape lately took; zero when unknown.
  std::chrono::microseconds expected(std::uint64_t shape) const;
  void record(std::uint64_t shape, std::chrono::nanoseconds spent);
  // The shape's reads take at least `least` (one has been seen to do so on its own work).
  void at_least(std::uint64_t shape, std::chrono::microseconds least);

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
