/*
 * Runs windows on GTK 3 and their pages in WebKitGTK, one web view per window, with open windows
 * recorded in a map by label. The event loop is created first, and the scheme responder and bridge
 * receiver are to be set before pages need them. Scheme requests are answered on worker threads
 * and finished on the main thread, where bridge messages are also handled. Destroying the last
 * window, or losing a web process before its first page commits, ends the loop with an exit code.
 */
#include "framework/gtk/gtk_engine.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <map>

#include "framework/app.h"
#include "framework/gtk/bridge_script.h"
#include "framework/page_origin.h"

namespace veltrano::framework::gtk {

namespace {

constexpr const char* handler_name = "veltrano";

// GDK reports geometry in logical pixels, so positions and sizes are multiplied by the monitor's
// scale: an area of 1920 by 1080 at scale 2 is reported as 3840 by 2160.
nlohmann::json monitor_json(GdkMonitor* monitor) {
  GdkRectangle area;
  gdk_monitor_get_geometry(monitor, &area);
  const char* model = gdk_monitor_get_model(monitor);
  const int scale = gdk_monitor_get_scale_factor(monitor);
  return {{"name", model ? model : ""},
          {"position", {{"x", area.x * scale}, {"y", area.y * scale}}},
          {"size", {{"width", area.width * scale}, {"height", area.height * scale}}},
          {"scaleFactor", scale}};
}

class GtkEngine : public Engine {
 public:
  Status create_event_loop() override {
    // gtk_init_check returns false when no display can be opened, where gtk_init would end the
    // process, so the caller gets an error it can report.
    if (!gtk_init_check(nullptr, nullptr)) {
      return Error{"cannot open a display: GTK could not be initialised"};
    }
    return std::nullopt;
  }

  // The default web context is the one the views made in create_window use, so this belongs before
  // the first window loads such an address. The responder is later called from worker threads,
  // possibly several at once.
  void serve_scheme(std::string_view scheme, SchemeResponder responder) override {
    responder_ = std::move(responder);
    const std::string name(scheme);
    WebKitWebContext* context = webkit_web_context_get_default();
    webkit_web_context_register_uri_scheme(context, name.c_str(), &GtkEngine::on_scheme_request,
                                           this, nullptr);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(
        webkit_web_context_get_security_manager(context), name.c_str());
  }

  void receive_bridge_calls(BridgeReceiver receiver) override { receiver_ = std::move(receiver); }

  Status create_window(const WindowSettings& settings,
                       const std::optional<WindowIcon>& icon) override {
    if (windows_.contains(settings.label)) {
      return Error{"a window labelled " + settings.label + " exists"};
    }
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* top = GTK_WINDOW(window);
    gtk_window_set_title(top, settings.title.c_str());
    gtk_window_set_default_size(top, static_cast<int>(settings.width),
                                static_cast<int>(settings.height));
    gtk_window_set_resizable(top, settings.resizable);
    gtk_window_set_decorated(top, settings.decorations);
    gtk_window_set_deletable(top, settings.closable);
    gtk_window_set_keep_above(top, settings.always_on_top);
    gtk_window_set_keep_below(top, settings.always_on_bottom);
    gtk_window_set_skip_taskbar_hint(top, settings.skip_taskbar);
    gtk_window_set_accept_focus(top, settings.focusable);
    gtk_window_set_focus_on_map(top, settings.focus);
    if (settings.center) gtk_window_set_position(top, GTK_WIN_POS_CENTER);
    // Both coordinates are needed; an x without a y leaves the window unmoved.
    if (settings.x && settings.y) {
      gtk_window_move(top, static_cast<int>(*settings.x), static_cast<int>(*settings.y));
    }
    if (settings.maximized) gtk_window_maximize(top);
    if (settings.fullscreen) gtk_window_fullscreen(top);
    // There are four bytes per pixel, so a 32 by 32 icon must hold 4096 bytes. With another length
    // the pixbuf would read past the pixels or show them wrongly, so the icon is skipped and the
    // window is still created.
    if (icon && icon->pixels.size() == std::size_t{icon->width} * icon->height * 4) {
      GBytes* bytes = g_bytes_new_static(icon->pixels.data(), icon->pixels.size());
      GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(
          bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon->width),
          static_cast<int>(icon->height), static_cast<int>(icon->width * 4));
      gtk_window_set_icon(top, pixbuf);
      g_object_unref(pixbuf);
      g_bytes_unref(bytes);
    }

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    // The channel script runs in the script world bridge_world, where the message handler is
    // registered too, so the page's own scripts do not see that handler. Both scripts run at
    // document start, ahead of the page's scripts, and only in the top frame.
    WebKitUserScript* channel = webkit_user_script_new_for_world(
        bridge_channel_script, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, bridge_world, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, channel);
    webkit_user_script_unref(channel);
    WebKitUserScript* script =
        webkit_user_script_new(bridge_script, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
    webkit_user_content_manager_register_script_message_handler_in_world(content, handler_name,
                                                                         bridge_world);
    GtkWidget* view = webkit_web_view_new_with_user_content_manager(content);
    // The view holds its own reference to the content manager, so content can still be used for
    // the signal connection below.
    g_object_unref(content);
    WebKitSettings* view_settings = webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view));
    webkit_settings_set_enable_javascript(view_settings, settings.scripts);
    if (settings.user_agent) {
      webkit_settings_set_user_agent(view_settings, settings.user_agent->c_str());
    }
    if (settings.devtools)
      webkit_settings_set_enable_developer_extras(view_settings, *settings.devtools);

    auto record =
        std::make_unique<Window>(Window{this, settings.label, top, WEBKIT_WEB_VIEW(view)});
    // The map owns the record through a unique_ptr, so its address stays the same as other windows
    // come and go, and the signal handlers can take it as their data.
    Window* self = record.get();
    windows_.emplace(settings.label, std::move(record));
    // The detail after the two colons has to equal handler_name, or messages reach no handler. The
    // signals are connected before the load starts, so an early end of the web process is noticed.
    g_signal_connect(content, "script-message-received::veltrano",
                     G_CALLBACK(&GtkEngine::on_script_message), self);
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(&GtkEngine::on_web_process_ended),
                     self);
    g_signal_connect(view, "load-changed", G_CALLBACK(&GtkEngine::on_load_changed), self);
    g_signal_connect(window, "destroy", G_CALLBACK(&GtkEngine::on_window_destroyed), self);

    gtk_container_add(GTK_CONTAINER(window), view);
    // An external address is loaded as it stands, while an app_page of index.html becomes the
    // scheme prefix followed by /index.html.
    const std::string address =
        settings.address.kind == WindowAddress::Kind::external
            ? settings.address.external.text()
            : std::string(app_scheme_prefix) + "/" + settings.address.app_page;
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), address.c_str());
    if (settings.visible) gtk_widget_show_all(window);
    return std::nullopt;
  }

  // The ready callback is queued as an idle source so that it runs inside the loop. If stop was
  // called beforehand, gtk_main is not entered, on_ready does not run here and the stored code is
  // returned at once.
  int run_event_loop(std::function<void()> on_ready) override {
    on_ready_ = std::move(on_ready);
    g_idle_add_full(
        G_PRIORITY_HIGH_IDLE,
        [](gpointer data) -> gboolean {
          auto* engine = static_cast<GtkEngine*>(data);
          engine->on_ready_();
          return G_SOURCE_REMOVE;
        },
        this, nullptr);
    if (!exit_code_) gtk_main();
    return exit_code_.value_or(0);
  }

  // The first exit code wins, so a stop(0) from closing windows cannot hide an earlier set-up
  // failure. Before the loop runs there is nothing to quit, and the stored code alone makes
  // run_event_loop return.
  void stop(int exit_code) override {
    if (exit_code_) return;
    exit_code_ = exit_code;
    if (gtk_main_level() > 0) gtk_main_quit();
  }

  // g_idle_add_full may be called from any thread, which makes this the way to bring work to the
  // main thread. The heap copy of the task is freed when its source is removed. The priority is
  // higher than the ready callback's, so a task queued before the loop starts can run ahead of
  // on_ready.
  void post(std::function<void()> task) override {
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          (*static_cast<std::function<void()>*>(data))();
          return G_SOURCE_REMOVE;
        },
        new std::function<void()>(std::move(task)),
        [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
  }

  // The message is pasted into the script unchanged, so it must be a complete JavaScript
  // expression such as JSON text: [1] becomes window.__veltrano_receive([1]);. A label with no
  // window is ignored, as an answer may come after its window has closed.
  void send_to_page(std::string_view webview_label, const std::string& message) override {
    const auto found = windows_.find(webview_label);
    if (found == windows_.end()) return;
    const std::string script = "window.__veltrano_receive(" + message + ");";
    webkit_web_view_evaluate_javascript(found->second->view, script.c_str(),
                                        static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
  }

  // Commands about the display or the whole set of windows are answered before the label is looked
  // up, so they work even with an unknown label. The rest need an existing window. A null JSON
  // value means there is nothing to report.
  Expected<nlohmann::json> window_command(std::string_view label, std::string_view command,
                                          const nlohmann::json& args) override {
    GdkDisplay* display = gdk_display_get_default();
    if (command == "get_all_windows") return labels();
    if (command == "available_monitors") {
      nlohmann::json monitors = nlohmann::json::array();
      for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
        monitors.push_back(monitor_json(gdk_display_get_monitor(display, i)));
      }
      return monitors;
    }
    if (command == "primary_monitor") {
      GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
      return monitor ? monitor_json(monitor) : nlohmann::json();
    }
    if (command == "cursor_position") {
      int x = 0;
      int y = 0;
      GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
      gdk_device_get_position(pointer, nullptr, &x, &y);
      return nlohmann::json{{"x", x}, {"y", y}};
    }
    if (command == "monitor_from_point") {
      // The contains tests come first because reading a missing key from a const JSON object is
      // undefined. Fractions are cut off by get<int>, so an x of 10.7 asks about 10.
      if (!args.contains("x") || !args.contains("y") || !args["x"].is_number() ||
          !args["y"].is_number()) {
        return Error{"arguments \"x\" and \"y\" must be numbers"};
      }
      return monitor_json(
          gdk_display_get_monitor_at_point(display, args["x"].get<int>(), args["y"].get<int>()));
    }

    const auto found = windows_.find(label);
    if (found == windows_.end()) return Error{"no window labelled " + std::string(label)};
    GtkWindow* window = found->second->window;
    // A window has no GdkWindow until it is realized, for instance when it was created hidden.
    // State flags then read as false, positions and the outer size as zero, and current_monitor as
    // null.
    GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window));
    const GdkWindowState state = surface ? gdk_window_get_state(surface) : GdkWindowState{};
    const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window));
    if (command == "title") return std::string(gtk_window_get_title(window));
    if (command == "inner_size") {
      int width = 0;
      int height = 0;
      gtk_window_get_size(window, &width, &height);
      return nlohmann::json{{"width", width * scale}, {"height", height * scale}};
    }
    if (command == "inner_position") {
      int x = 0;
      int y = 0;
      if (surface) gdk_window_get_origin(surface, &x, &y);
      return nlohmann::json{{"x", x * scale}, {"y", y * scale}};
    }
    if (command == "outer_size" || command == "outer_position") {
      GdkRectangle frame{};
      if (surface) gdk_window_get_frame_extents(surface, &frame);
      if (command == "outer_size") {
        return nlohmann::json{{"width", frame.width * scale}, {"height", frame.height * scale}};
      }
      return nlohmann::json{{"x", frame.x * scale}, {"y", frame.y * scale}};
    }
    if (command == "current_monitor") {
      return surface ? monitor_json(gdk_display_get_monitor_at_window(display, surface))
                     : nlohmann::json();
    }
    if (command == "scale_factor") return scale;
    if (command == "theme") {
      gboolean dark = FALSE;
      g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
      return std::string(dark ? "dark" : "light");
    }
    if (command == "is_maximized") return static_cast<bool>(gtk_window_is_maximized(window));
    if (command == "is_minimized") return (state & GDK_WINDOW_STATE_ICONIFIED) != 0;
    if (command == "is_fullscreen") return (state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
    if (command == "is_always_on_top") return (state & GDK_WINDOW_STATE_ABOVE) != 0;
    if (command == "is_focused") return static_cast<bool>(gtk_window_is_active(window));
    if (command == "is_decorated") return static_cast<bool>(gtk_window_get_decorated(window));
    if (command == "is_resizable" || command == "is_maximizable") {
      return static_cast<bool>(gtk_window_get_resizable(window));
    }
    if (command == "is_minimizable") return true;
    if (command == "is_closable") return static_cast<bool>(gtk_window_get_deletable(window));
    if (command == "is_enabled")
      return static_cast<bool>(gtk_widget_is_sensitive(GTK_WIDGET(window)));
    if (command == "is_visible")
      return static_cast<bool>(gtk_widget_is_visible(GTK_WIDGET(window)));
    if (command == "internal_toggle_maximize") {
      // Maximizing is a request to the window manager, so an is_maximized query straight
      // afterwards may still see the old state.
      if (gtk_window_is_maximized(window)) {
        gtk_window_unmaximize(window);
      } else {
        gtk_window_maximize(window);
      }
      return nlohmann::json();
    }
    return Error{"command window:" + std::string(command) + " is not available on this platform"};
  }

  Expected<nlohmann::json> webview_command(std::string_view label, std::string_view command,
                                           const nlohmann::json&) override {
    if (command == "get_all_webviews") return labels();
    const auto found = windows_.find(label);
    if (found == windows_.end()) return Error{"no web view labelled " + std::string(label)};
    GtkWidget* view = GTK_WIDGET(found->second->view);
    const int scale = gtk_widget_get_scale_factor(view);
    GtkAllocation area;
    // The allocation is the view's place inside its window, not on the screen.
    gtk_widget_get_allocation(view, &area);
    if (command == "webview_position") {
      return nlohmann::json{{"x", area.x * scale}, {"y", area.y * scale}};
    }
    if (command == "webview_size") {
      return nlohmann::json{{"width", area.width * scale}, {"height", area.height * scale}};
    }
    if (command == "internal_toggle_devtools") {
      WebKitWebView* web_view = found->second->view;
      // The inspector needs developer extras, so they are turned on before it is shown, and they
      // stay on after it is closed.
      webkit_settings_set_enable_developer_extras(webkit_web_view_get_settings(web_view), TRUE);
      WebKitWebInspector* inspector = webkit_web_view_get_inspector(web_view);
      // The first test finds an inspector docked in the window, the second one that has a view of
      // its own.
      if (webkit_web_inspector_is_attached(inspector) ||
          webkit_web_inspector_get_web_view(inspector)) {
        webkit_web_inspector_close(inspector);
      } else {
        webkit_web_inspector_show(inspector);
      }
      return nlohmann::json();
    }
    return Error{"command webview:" + std::string(command) + " is not available on this platform"};
  }

 private:
  // Each open window has one record, owned by windows_. The window and view pointers hold no
  // reference of their own: GTK owns the widgets, and the record is erased on the window's destroy
  // signal.
  struct Window {
    GtkEngine* engine;
    std::string label;
    GtkWindow* window;
    WebKitWebView* view;
    bool loaded = false;
  };

  struct SchemeJob {
    GtkEngine* engine;
    std::string address;
  };

  nlohmann::json labels() const {
    nlohmann::json out = nlohmann::json::array();
    for (const auto& [label, window] : windows_) out.push_back(label);
    return out;
  }

  // Runs on the main thread: hands the answer to a worker, which decompresses off the loop.
  static void on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
    auto* engine = static_cast<GtkEngine*>(data);
    GTask* task = g_task_new(nullptr, nullptr, &GtkEngine::on_scheme_answered, nullptr);
    g_task_set_task_data(task, new SchemeJob{engine, webkit_uri_scheme_request_get_uri(request)},
                         [](gpointer job) { delete static_cast<SchemeJob*>(job); });
    // The task keeps a reference to the request, which has to survive this handler's return until
    // on_scheme_answered finishes it. The worker gets only a copy of the address.
    g_object_set_data_full(G_OBJECT(task), "request", g_object_ref(request), g_object_unref);
    g_task_run_in_thread(task, [](GTask* worker, gpointer, gpointer job_data, GCancellable*) {
      auto* job = static_cast<SchemeJob*>(job_data);
      g_task_return_pointer(worker, new SchemeAnswer(job->engine->responder_(job->address)),
                            [](gpointer answer) { delete static_cast<SchemeAnswer*>(answer); });
    });
    g_object_unref(task);
  }

  // Back on the main thread: finishes the web view's request with the answer.
  static void on_scheme_answered(GObject*, GAsyncResult* result, gpointer) {
    GTask* task = G_TASK(result);
    auto* request =
        static_cast<WebKitURISchemeRequest*>(g_object_get_data(G_OBJECT(task), "request"));
    // Propagating passes ownership of the answer from the task to the unique_ptr, so the deleter
    // given to g_task_return_pointer does not run as well.
    std::unique_ptr<SchemeAnswer> answer(
        static_cast<SchemeAnswer*>(g_task_propagate_pointer(task, nullptr)));
    // The body moves into a heap vector that is freed with the last reference to the GBytes, so
    // the stream can still read it after this function has returned.
    auto* body = new std::vector<std::uint8_t>(std::move(answer->body));
    GBytes* bytes = g_bytes_new_with_free_func(
        body->data(), body->size(),
        [](gpointer owned) { delete static_cast<std::vector<std::uint8_t>*>(owned); }, body);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
    webkit_uri_scheme_response_set_status(response, static_cast<guint>(answer->status), nullptr);
    webkit_uri_scheme_response_set_content_type(response, answer->content_type.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    // Appending keeps repeated header names as separate entries. The response takes ownership of
    // headers below, so they are not released here.
    for (const auto& [name, value] : answer->headers) {
      soup_message_headers_append(headers, name.c_str(), value.c_str());
    }
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
  }

  // The origin comes from the sending document's address as the channel script read it, not
  // from the web view's address, which may already name the next page.
  static void on_script_message(WebKitUserContentManager*, WebKitJavascriptResult* result,
                                gpointer data) {
    auto* window = static_cast<Window*>(data);
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    if (!jsc_value_is_string(value)) return;
    char* text = jsc_value_to_string(value);
    // With exceptions turned off, bad text parses to a discarded value, which fails the is_object
    // test and is dropped like an envelope with missing fields.
    const nlohmann::json envelope = nlohmann::json::parse(text, nullptr, false);
    g_free(text);
    GtkEngine* engine = window->engine;
    if (!engine->receiver_) return;
    const bool well_formed = envelope.is_object() && envelope.contains("address") &&
                             envelope["address"].is_string() && envelope.contains("message") &&
                             envelope["message"].is_string();
    if (!well_formed) {
      std::fprintf(stderr, "window \"%s\": dropped a bridge message without its sender\n",
                   window->label.c_str());
      return;
    }
    // The window's label doubles as the web view's, since each window has one view. The call holds
    // copies, so the reply can be looked up by label even if the receiver closed the window and
    // freed its record.
    BridgeCall call{window->label, window->label,
                    page_origin_of(envelope["address"].get<std::string>()),
                    envelope["message"].get<std::string>()};
    engine->send_to_page(call.webview_label, engine->receiver_(call));
  }

  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    if (event == WEBKIT_LOAD_COMMITTED) static_cast<Window*>(data)->loaded = true;
  }

  // A web view that cannot start is a failed window set-up.
  static void on_web_process_ended(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                   gpointer data) {
    auto* window = static_cast<Window*>(data);
    // Once a page has committed, the end of the web process no longer counts as a set-up failure
    // and the loop goes on.
    if (window->loaded) return;
    std::fprintf(
        stderr,
        "failed to set up the application: window \"%s\": the web view could not start (%s)\n",
        window->label.c_str(),
        reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "memory limit" : "crashed");
    window->engine->stop(setup_failure_exit_code);
  }

  static void on_window_destroyed(GtkWidget*, gpointer data) {
    auto* window = static_cast<Window*>(data);
    // The engine pointer is copied out first, because erasing the record frees the object that
    // window points to. Of two windows, closing the first leaves the loop running and closing the
    // second stops it with 0.
    GtkEngine* engine = window->engine;
    engine->windows_.erase(window->label);
    if (engine->windows_.empty()) engine->stop(0);
  }

  SchemeResponder responder_;
  BridgeReceiver receiver_;
  std::function<void()> on_ready_;
  std::optional<int> exit_code_;
  // std::less<> allows lookup by string_view without building a string.
  std::map<std::string, std::unique_ptr<Window>, std::less<>> windows_;
};

}  // namespace

std::unique_ptr<Engine> make_engine() {
  return std::make_unique<GtkEngine>();
}

}  // namespace veltrano::framework::gtk
