#include "rest/read_costs.h"

#include <algorithm>

namespace veltrano::rest {
namespace {

constexpr std::uint64_t fnv_offset = 14695981039346656037ull;
constexpr std::uint64_t fnv_prime = 1099511628211ull;

void mix(std::uint64_t& h, std::string_view text) {
  for (unsigned char c : text) {
    h ^= c;
    h *= fnv_prime;
  }
  h ^= 0xff;
  h *= fnv_prime;
}

// Parameters whose whole value makes the shape; of any other only the operator does (a
// filter's value, "eq.2026-01-05", varies from request to request).
bool whole_value(std::string_view key) {
  return key == "select" || key == "order" || key == "limit";
}

}  // namespace

std::uint64_t read_costs::shape_of(std::string_view table, std::string_view query,
                                   std::string_view share) {
  std::uint64_t h = fnv_offset;
  mix(h, share);
  mix(h, table);
  while (!query.empty()) {
    const auto amp = query.find('&');
    std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    const auto eq = pair.find('=');
    const std::string_view key = pair.substr(0, eq);
    const std::string_view value =
        eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1);
    mix(h, key);
    mix(h, whole_value(key) ? value : value.substr(0, value.find('.')));
  }
  // Zero marks a free slot.
  return h == 0 ? 1 : h;
}

bool read_costs::costly(std::uint64_t shape) const {
  const slot& s = at(shape);
  return s.shape.load(std::memory_order_relaxed) == shape &&
         s.micros.load(std::memory_order_relaxed) > costly_from.count();
}

std::chrono::microseconds read_costs::expected(std::uint64_t shape) const {
  const slot& s = at(shape);
  if (s.shape.load(std::memory_order_relaxed) != shape) return std::chrono::microseconds(0);
  return std::chrono::microseconds(s.micros.load(std::memory_order_relaxed));
}

void read_costs::at_least(std::uint64_t shape, std::chrono::microseconds least) {
  slot& s = at(shape);
  const auto micros =
      static_cast<std::uint32_t>(std::min<std::int64_t>(least.count(), 1'000'000'000));
  if (s.shape.load(std::memory_order_relaxed) != shape) {
    s.shape.store(shape, std::memory_order_relaxed);
    s.micros.store(micros, std::memory_order_relaxed);
    return;
  }
  if (s.micros.load(std::memory_order_relaxed) < micros)
    s.micros.store(micros, std::memory_order_relaxed);
}

void read_costs::record(std::uint64_t shape, std::chrono::nanoseconds spent) {
  const auto micros = static_cast<std::uint32_t>(std::clamp<std::int64_t>(
      std::chrono::duration_cast<std::chrono::microseconds>(spent).count(), 0, 1'000'000'000));
  slot& s = at(shape);
  if (s.shape.load(std::memory_order_relaxed) != shape) {
    // Another shape's slot: the newest takes it. A first read is often a cold one (statements
    // prepared, pages read in): alone it never makes a shape costly.
    s.shape.store(shape, std::memory_order_relaxed);
    s.micros.store(std::min<std::uint32_t>(micros, costly_from.count()), std::memory_order_relaxed);
    return;
  }
  // An average that leans on the last few reads. A read counts for at most four times the
  // average so far: one slow read of a quick shape (a cold cache, a preempted thread) does not
  // send the next ones to the pool, while a shape that really got slower climbs in a few reads.
  const std::uint64_t old = s.micros.load(std::memory_order_relaxed);
  const std::uint64_t counted = std::min<std::uint64_t>(micros, 4 * old + 50);
  s.micros.store(static_cast<std::uint32_t>((3 * old + counted) / 4), std::memory_order_relaxed);
}

}  // namespace veltrano::rest
