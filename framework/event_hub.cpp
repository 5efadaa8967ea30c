/*
 * Keeps page listeners grouped by event name and sends each emitted event to them through the
 * engine, in the order they registered. The id from listen, together with the same event name, is
 * what unlisten needs to remove an entry.
 */
#include "framework/event_hub.h"

#include <algorithm>

namespace veltrano::framework {

std::uint64_t EventHub::listen(std::string event, std::string webview_label,
                               std::uint64_t handler) {
  // One counter serves all events, so an id is not reused under another name.
  const std::uint64_t id = next_id_++;
  listeners_[std::move(event)].push_back({id, std::move(webview_label), handler});
  return id;
}

bool EventHub::unlisten(std::string_view event, std::uint64_t listener_id) {
  const auto found = listeners_.find(event);
  if (found == listeners_.end()) return false;
  auto& list = found->second;
  const auto before = list.size();
  std::erase_if(list, [&](const Listener& l) { return l.id == listener_id; });
  // The size changes only if an entry was erased; an emptied list stays in the map and emits
  // nothing.
  return list.size() != before;
}

void EventHub::emit(std::string_view event, const nlohmann::json& payload,
                    const std::string* target_label) {
  const auto found = listeners_.find(event);
  if (found == listeners_.end()) return;
  for (const Listener& listener : found->second) {
    // A null target means no filter, so every listener of the event receives it.
    if (target_label && listener.webview_label != *target_label) continue;
    const nlohmann::json message = {{"kind", "event"},
                                    {"handler", listener.handler},
                                    {"event", event},
                                    {"id", listener.id},
                                    {"payload", payload}};
    engine_.send_to_page(listener.webview_label, message.dump());
  }
}

}  // namespace veltrano::framework
