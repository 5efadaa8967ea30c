#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "framework/embedded_file_table.h"

namespace veltrano::framework {

// The three numbers of a path under a hash key: g picks the displacement pair, f1 and f2 place
// the path with it.
struct PathHashes {
  std::uint32_t g;
  std::uint32_t f1;
  std::uint32_t f2;
};

PathHashes hash_path(std::uint64_t hash_key, std::string_view path);

// (d1 * f1 + d2 + f2) mod rows, with 32-bit wrap-around as the generator computes it.
inline std::uint32_t displaced_row(const PathHashes& h, DisplacementPair d, std::uint32_t rows) {
  return (d.d1 * h.f1 + d.d2 + h.f2) % rows;
}

// The only row that may hold a path; the caller still compares the path itself.
inline std::optional<std::size_t> candidate_row(std::span<const DisplacementPair> displacements,
                                                std::size_t rows, std::uint64_t hash_key,
                                                std::string_view path) {
  if (rows == 0 || displacements.empty()) return std::nullopt;
  const PathHashes h = hash_path(hash_key, path);
  const DisplacementPair d = displacements[h.g % displacements.size()];
  return displaced_row(h, d, static_cast<std::uint32_t>(rows));
}

}  // namespace veltrano::framework
