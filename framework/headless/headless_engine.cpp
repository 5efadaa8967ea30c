/*
 * Stands in for a real window system by keeping windows, page messages and posted tasks in memory
 * and running a list of queued steps as its event loop. The loop must be created before it is run;
 * each step acts on the engine and is followed by the tasks posted so far. The first stop code
 * ends the run, and closing the last open window supplies 0.
 */
#include "framework/headless/headless_engine.h"

#include <future>

#include "framework/app.h"

namespace veltrano::framework::headless {

Status HeadlessEngine::create_event_loop() {
  if (loop_refusal_) return Error{*loop_refusal_};
  loop_created_ = true;
  return std::nullopt;
}

void HeadlessEngine::serve_scheme(std::string_view scheme, SchemeResponder responder) {
  scheme_ = std::string(scheme);
  responder_ = std::move(responder);
}

void HeadlessEngine::receive_bridge_calls(BridgeReceiver receiver) {
  receiver_ = std::move(receiver);
}

Status HeadlessEngine::create_window(const WindowSettings& settings,
                                     const std::optional<WindowIcon>& icon) {
  if (window_refusal_) return Error{*window_refusal_};
  // A closed window stays in the list, so its label remains taken and cannot be used for a new
  // window.
  if (find_window(settings.label)) return Error{"a window labelled " + settings.label + " exists"};
  windows_.push_back({settings, icon, true});
  return std::nullopt;
}

int HeadlessEngine::run_event_loop(std::function<void()> on_ready) {
  // Without a successful create_event_loop neither on_ready nor a step runs. Tasks posted by
  // on_ready wait until the first step has finished, or until the final run_posted if there are no
  // steps.
  if (!loop_created_) return setup_failure_exit_code;
  on_ready();
  for (auto& step : steps_) {
    if (stop_code_) break;
    step(*this);
    run_posted();
  }
  // Tasks still queued are run even after a stop, before the exit code is chosen.
  run_posted();
  if (stop_code_) return *stop_code_;
  // A headless loop has nothing more to wait for; windows left open mean the test forgot them.
  return open_windows() == 0 ? 0 : 2;
}

void HeadlessEngine::stop(int exit_code) {
  if (!stop_code_) stop_code_ = exit_code;
}

void HeadlessEngine::post(std::function<void()> task) {
  std::lock_guard lock(posted_mutex_);
  posted_.push_back(std::move(task));
}

void HeadlessEngine::send_to_page(std::string_view webview_label, const std::string& message) {
  page_messages_.emplace_back(std::string(webview_label), message);
}

// The caller blocks until the responder returns, so a task the responder posts runs only after the
// current step. An exception from the responder is rethrown here by get.
SchemeAnswer HeadlessEngine::request(std::string_view address) {
  // Answered on a worker thread, as a real web view's requests are.
  return std::async(std::launch::async,
                    [this, text = std::string(address)] { return responder_(text); })
      .get();
}

std::string HeadlessEngine::call(std::string window_label, PageOrigin origin, std::string message) {
  // The label is copied before window_label is moved from below. The receiver's reply goes back to
  // the caller and is not added to page_messages_.
  std::string webview_label = window_label;
  return receiver_(BridgeCall{std::move(window_label), std::move(webview_label), std::move(origin),
                              std::move(message)});
}

void HeadlessEngine::close_window(std::string_view label) {
  Window* window = find_window(label);
  if (!window) return;
  window->open = false;
  if (open_windows() == 0) stop(0);
}

Expected<nlohmann::json> HeadlessEngine::window_command(std::string_view window_label,
                                                        std::string_view command,
                                                        const nlohmann::json&) {
  if (command == "get_all_windows") {
    nlohmann::json labels = nlohmann::json::array();
    for (const auto& window : windows_) {
      if (window.open) labels.push_back(window.settings.label);
    }
    return labels;
  }
  const Window* window = find_window(window_label);
  if (!window || !window->open) return Error{"no window labelled " + std::string(window_label)};
  // Answers come from the settings recorded at creation, so inner and outer size are the same.
  const WindowSettings& s = window->settings;
  if (command == "title") return s.title;
  if (command == "inner_size" || command == "outer_size") {
    return nlohmann::json{{"width", s.width}, {"height", s.height}};
  }
  if (command == "is_visible") return s.visible;
  if (command == "is_resizable") return s.resizable;
  if (command == "is_decorated") return s.decorations;
  if (command == "is_maximized") return s.maximized;
  if (command == "is_fullscreen") return s.fullscreen;
  return Error{"command window:" + std::string(command) + " is not available on this platform"};
}

Expected<nlohmann::json> HeadlessEngine::webview_command(std::string_view webview_label,
                                                         std::string_view command,
                                                         const nlohmann::json& args) {
  // These pass through to window_command, so an unknown label gives its "no window labelled"
  // error.
  if (command == "get_all_webviews") return window_command(webview_label, "get_all_windows", args);
  if (command == "webview_size") return window_command(webview_label, "inner_size", args);
  return Error{"command webview:" + std::string(command) + " is not available on this platform"};
}

HeadlessEngine::Window* HeadlessEngine::find_window(std::string_view label) {
  for (auto& window : windows_) {
    if (window.settings.label == label) return &window;
  }
  return nullptr;
}

std::size_t HeadlessEngine::open_windows() const {
  std::size_t count = 0;
  for (const auto& window : windows_) count += window.open ? 1 : 0;
  return count;
}

void HeadlessEngine::run_posted() {
  for (;;) {
    std::function<void()> task;
    {
      std::lock_guard lock(posted_mutex_);
      if (posted_.empty()) return;
      task = std::move(posted_.front());
      posted_.pop_front();
    }
    // The lock is released before the task runs, so a task may call post without deadlock. What it
    // posts is run in this same loop, which ends only when the queue is empty.
    task();
  }
}

}  // namespace veltrano::framework::headless
