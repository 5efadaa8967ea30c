/*
 * Holds weak references to connections behind one mutex. Both adding and listing drop expired
 * entries, so ended connections do not pile up.
 */
#include "realtime/session_registry.h"

#include <algorithm>

namespace veltrano::realtime {

void session_registry::add(const std::shared_ptr<ws_session>& s) {
  std::lock_guard lock(mutex_);
  std::erase_if(sessions_, [](const std::weak_ptr<ws_session>& w) { return w.expired(); });
  sessions_.push_back(s);
}

std::vector<std::shared_ptr<ws_session>> session_registry::live() {
  std::lock_guard lock(mutex_);
  std::vector<std::shared_ptr<ws_session>> out;
  out.reserve(sessions_.size());
  std::erase_if(sessions_, [&](const std::weak_ptr<ws_session>& w) {
    auto s = w.lock();
    if (!s) return true;
    // The caller receives strong references, which keep these sessions alive while it uses them.
    out.push_back(std::move(s));
    return false;
  });
  return out;
}

}  // namespace veltrano::realtime
