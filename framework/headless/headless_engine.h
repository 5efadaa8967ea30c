#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "framework/engine.h"

namespace veltrano::framework::headless {

// An engine with no display, for tests: it records windows, lets a test fire scheme requests
// and bridge calls from inside the loop, and ends the loop when the last window is closed.
class HeadlessEngine : public Engine {
 public:
  struct Window {
    WindowSettings settings;
    std::optional<WindowIcon> icon;
    bool open = true;
  };

  // Makes create_event_loop fail, as on a machine with no display.
  void refuse_event_loop(std::string reason) { loop_refusal_ = std::move(reason); }
  // Makes create_window fail, as when the web view cannot start.
  void refuse_windows(std::string reason) { window_refusal_ = std::move(reason); }
  // A step the loop runs, in order, after its ready event.
  void then(std::function<void(HeadlessEngine&)> step) { steps_.push_back(std::move(step)); }

  // Test actions, for use inside steps.
  SchemeAnswer request(std::string_view address);
  std::string call(std::string window_label, PageOrigin origin, std::string message);
  void close_window(std::string_view label);

  const std::vector<Window>& windows() const { return windows_; }
  const std::vector<std::pair<std::string, std::string>>& page_messages() const {
    return page_messages_;
  }
  const std::string& served_scheme() const { return scheme_; }

  Status create_event_loop() override;
  void serve_scheme(std::string_view scheme, SchemeResponder responder) override;
  void receive_bridge_calls(BridgeReceiver receiver) override;
  Status create_window(const WindowSettings& settings,
                       const std::optional<WindowIcon>& icon) override;
  int run_event_loop(std::function<void()> on_ready) override;
  void stop(int exit_code) override;
  void post(std::function<void()> task) override;
  void send_to_page(std::string_view webview_label, const std::string& message) override;
  Expected<nlohmann::json> window_command(std::string_view window_label, std::string_view command,
                                          const nlohmann::json& args) override;
  Expected<nlohmann::json> webview_command(std::string_view webview_label, std::string_view command,
                                           const nlohmann::json& args) override;

 private:
  Window* find_window(std::string_view label);
  std::size_t open_windows() const;
  void run_posted();

  std::optional<std::string> loop_refusal_;
  std::optional<std::string> window_refusal_;
  bool loop_created_ = false;
  std::optional<int> stop_code_;
  std::string scheme_;
  SchemeResponder responder_;
  BridgeReceiver receiver_;
  std::vector<Window> windows_;
  std::vector<std::function<void(HeadlessEngine&)>> steps_;
  std::mutex posted_mutex_;
  std::deque<std::function<void()>> posted_;
  std::vector<std::pair<std::string, std::string>> page_messages_;
};

}  // namespace veltrano::framework::headless
