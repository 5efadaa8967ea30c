#include "app/server_app.h"

#include <filesystem>
#include <iostream>

#include "core/log.h"
#include "http/server.h"
#include "http/static_files.h"

namespace veltrano::app {

int run_server(const core::settings& settings) {
  std::error_code ec;
  if (!std::filesystem::is_directory(settings.web_dir, ec)) {
    std::cerr << "veltrano-server: the web client folder " << settings.web_dir
              << " does not exist; build it with `npm run build` or pass --web DIR\n";
    return 2;
  }
  std::filesystem::create_directories(settings.data_dir, ec);
  if (ec) {
    std::cerr << "veltrano-server: cannot create the data folder " << settings.data_dir << ": "
              << ec.message() << "\n";
    return 2;
  }

  http::router routes;
  const auto web_root = std::filesystem::absolute(settings.web_dir);
  routes.set_fallback(
      [web_root](const http::request& req) { return http::serve_static(web_root, req); });

  http::server server(routes, settings.host, settings.port, settings.threads);
  if (auto st = server.start(); !st) {
    std::cerr << "veltrano-server: " << st.err().message << "\n";
    return 2;
  }
  core::settings shown = settings;
  shown.port = server.port();
  std::cout << "Veltrano is listening on " << shown.own_url() << std::endl;
  server.run();
  core::log_info("stopped");
  return 0;
}

}  // namespace veltrano::app
