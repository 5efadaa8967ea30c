#pragma once

#include <stdexcept>
#include <string>

namespace veltrano::context {

// A fixed text of the context did not parse: the build stops and nothing of it is kept.
class ContextBuildFailure : public std::runtime_error {
 public:
  explicit ContextBuildFailure(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace veltrano::context
