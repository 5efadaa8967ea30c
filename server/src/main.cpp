#include <malloc.h>

#include <iostream>
#include <string>
#include <vector>

#include "app/server_app.h"
#include "core/settings.h"

extern char** environ;

int main(int argc, char** argv) {
  // Answers of a hundred kilobytes and more are allocated and freed on every request. By
  // default the allocator hands such blocks back to the system when they are freed, and every
  // thread then faults them in again (with a TLB flush across the process each time).
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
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
