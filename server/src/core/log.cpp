#include "core/log.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace veltrano::core {
namespace {

std::mutex& log_mutex() {
  static std::mutex m;
  return m;
}

void write_line(std::string_view prefix, std::string_view line) {
  std::string out;
  out.reserve(prefix.size() + line.size() + 1);
  out.append(prefix).append(line).push_back('\n');
  std::lock_guard lock(log_mutex());
  std::fwrite(out.data(), 1, out.size(), stderr);
}

}  // namespace

void log_info(std::string_view line) {
  write_line("", line);
}
void log_error(std::string_view line) {
  write_line("error: ", line);
}

}  // namespace veltrano::core
