#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "framework/engine.h"

namespace veltrano::framework {

// The listeners pages registered, by event name, and delivery of emitted events to them.
class EventHub {
 public:
  explicit EventHub(Engine& engine) : engine_(engine) {}

  std::uint64_t listen(std::string event, std::string webview_label, std::uint64_t handler);
  // False when no such listener exists.
  bool unlisten(std::string_view event, std::uint64_t listener_id);
  // Sends the event to every listener, or to those of one window or web view label.
  void emit(std::string_view event, const nlohmann::json& payload,
            const std::string* target_label = nullptr);

 private:
  struct Listener {
    std::uint64_t id;
    std::string webview_label;
    std::uint64_t handler;
  };

  Engine& engine_;
  std::uint64_t next_id_ = 1;
  std::map<std::string, std::vector<Listener>, std::less<>> listeners_;
};

}  // namespace veltrano::framework
