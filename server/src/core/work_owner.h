#pragma once

#include <string>

namespace veltrano::core {

// Whom the calling thread's work is for while a request's handler runs (its clinic, or for a
// caller without one its address): shared parts that queue work from many requests (the
// database's writer) take it in turns by owner. Empty: the server's own work.
const std::string& work_owner();

// Sets the calling thread's work owner for its lifetime, then restores the one before.
class work_owner_scope {
 public:
  explicit work_owner_scope(std::string owner);
  ~work_owner_scope();
  work_owner_scope(const work_owner_scope&) = delete;
  work_owner_scope& operator=(const work_owner_scope&) = delete;

 private:
  std::string previous_;
};

}  // namespace veltrano::core
