/*
 * Holds a version split into numbers and labels, which parse_semantic_version fills and text()
 * joins again.
 */
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "framework/expected.h"

namespace veltrano::framework {

// MAJOR.MINOR.PATCH with optional "-pre-release" and "+build" parts.
struct SemanticVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string pre_release;
  std::string build_metadata;

  std::string text() const;
  // Compares build metadata too, so "1.0.0+a" and "1.0.0+b" are unequal.
  bool operator==(const SemanticVersion&) const = default;
};

Expected<SemanticVersion> parse_semantic_version(std::string_view text);

}  // namespace veltrano::framework
