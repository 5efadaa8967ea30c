#pragma once

#include <memory>
#include <mutex>
#include <vector>

namespace veltrano::realtime {

class ws_session;

// The open connections, held weakly: a connection ends when its last operation does.
class session_registry {
 public:
  void add(const std::shared_ptr<ws_session>& s);
  // The connections still open, forgetting the ended ones.
  std::vector<std::shared_ptr<ws_session>> live();

 private:
  std::mutex mutex_;
  std::vector<std::weak_ptr<ws_session>> sessions_;
};

}  // namespace veltrano::realtime
