#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string_view>

namespace veltrano::store {

// Per table, how many committed write transactions changed its rows (rows changed by
// triggers, foreign-key actions and migrations count too). Tables share 64 counters by a hash
// of their name, so a count may also move for another table's commit: whoever caches what it
// derived from a table compares the counts it read first with the current ones, and at worst
// reads again. Lock-free for readers.
class change_counters {
 public:
  static constexpr std::size_t slots = 64;

  static std::size_t slot_of(std::string_view table) {
    std::uint64_t h = 1469598103934665603ull;  // FNV-1a
    for (char c : table) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return static_cast<std::size_t>(h % slots);
  }

  std::uint64_t of(std::string_view table) const {
    return counts_[slot_of(table)].load(std::memory_order_acquire);
  }

  // Every count as it stands now.
  std::array<std::uint64_t, slots> all() const {
    std::array<std::uint64_t, slots> out{};
    for (std::size_t i = 0; i < slots; ++i) out[i] = counts_[i].load(std::memory_order_acquire);
    return out;
  }

  // After a commit: one more for every slot whose bit is set in `mask`.
  void bump(std::uint64_t mask) {
    for (std::size_t i = 0; i < slots; ++i)
      if (mask & (std::uint64_t{1} << i)) counts_[i].fetch_add(1, std::memory_order_release);
  }

 private:
  std::array<std::atomic<std::uint64_t>, slots> counts_{};
};

}  // namespace veltrano::store
