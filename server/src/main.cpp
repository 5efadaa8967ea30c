#include <iostream>
#include <string>
#include <vector>

#include "app/server_app.h"
#include "core/settings.h"

extern char** environ;

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  auto settings = veltrano::core::parse_settings(args, environ);
  if (!settings) {
    const auto& e = settings.err();
    (e.http_status == 0 ? std::cout : std::cerr)
        << e.message << (e.message.ends_with('\n') ? "" : "\n");
    return e.http_status;
  }
  return veltrano::app::run_server(*settings);
}
