#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "framework/configuration.h"
#include "framework/expected.h"
#include "framework/permissions.h"
#include "framework/scheme_handler.h"

namespace veltrano::framework {

// A message a page sent to the host, with where it came from.
struct BridgeCall {
  std::string window_label;
  std::string webview_label;
  PageOrigin origin;
  std::string message;
};

// Answers a request of the application scheme; called on a worker thread.
using SchemeResponder = std::function<SchemeAnswer(std::string_view address)>;
// Answers a page's message with the reply text to send back; called on the main thread.
using BridgeReceiver = std::function<std::string(const BridgeCall& call)>;

// The platform layer under an application: windows, their web views and the event loop.
// Every method except post() is called on the thread that created the event loop.
class Engine {
 public:
  virtual ~Engine() = default;

  // Creates the event loop on the calling thread; an error when the platform cannot show windows.
  virtual Status create_event_loop() = 0;
  virtual void serve_scheme(std::string_view scheme, SchemeResponder responder) = 0;
  virtual void receive_bridge_calls(BridgeReceiver receiver) = 0;
  // One window with one web view labelled like the window.
  virtual Status create_window(const WindowSettings& settings,
                               const std::optional<WindowIcon>& icon) = 0;
  // Runs the loop, calling on_ready at its first ready event; returns the process exit code:
  // 0 once the last window has closed, or the code given to stop().
  virtual int run_event_loop(std::function<void()> on_ready) = 0;
  virtual void stop(int exit_code) = 0;
  // Runs the task on the loop's thread; safe from any thread.
  virtual void post(std::function<void()> task) = 0;
  // Delivers a message to the page of a web view.
  virtual void send_to_page(std::string_view webview_label, const std::string& message) = 0;
  // Window and web-view commands the toolkit can serve; an error for the ones it cannot.
  virtual Expected<nlohmann::json> window_command(std::string_view window_label,
                                                  std::string_view command,
                                                  const nlohmann::json& args) = 0;
  virtual Expected<nlohmann::json> webview_command(std::string_view webview_label,
                                                   std::string_view command,
                                                   const nlohmann::json& args) = 0;
};

}  // namespace veltrano::framework
