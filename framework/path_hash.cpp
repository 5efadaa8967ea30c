#include "framework/path_hash.h"

namespace veltrano::framework {

namespace {

std::uint64_t finish(std::uint64_t x) {
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9ULL;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebULL;
  x ^= x >> 31;
  return x;
}

// FNV-1a over the bytes from a seeded start, with a strong final mix so that every output bit
// depends on every input bit.
std::uint64_t hash64(std::uint64_t seed, std::string_view bytes) {
  std::uint64_t h = 0xcbf29ce484222325ULL ^ finish(seed);
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 0x100000001b3ULL;
  }
  return finish(h ^ bytes.size());
}

}  // namespace

PathHashes hash_path(std::uint64_t hash_key, std::string_view path) {
  const std::uint64_t first = hash64(hash_key, path);
  const std::uint64_t second = hash64(hash_key ^ 0x9e3779b97f4a7c15ULL, path);
  return {static_cast<std::uint32_t>(first >> 32), static_cast<std::uint32_t>(first),
          static_cast<std::uint32_t>(second >> 32)};
}

}  // namespace veltrano::framework
