#include "functions/report_csv.h"

#include <cstdio>
#include <regex>

namespace veltrano::functions {
namespace {

bool plain_number(std::string_view t) {
  static const std::regex number(R"([+-]?\d+(\.\d+)?)");
  return std::regex_match(t.begin(), t.end(), number);
}

bool needs_guard(std::string_view t) {
  if (t.empty()) return false;
  const char c = t.front();
  if (c == '=' || c == '+' || c == '-' || c == '@' || c == '\t' || c == '\r')
    return !plain_number(t);
  return c == '\'' && needs_guard(t.substr(1));
}

}  // namespace

std::string guard_formula_cell(std::string_view text) {
  return needs_guard(text) ? "'" + std::string(text) : std::string(text);
}

void csv_writer::row(const std::vector<std::string>& cells) {
  if (rows_ > 0) out_ << '\n';
  bool first = true;
  for (const auto& cell : cells) {
    if (!first) out_ << ',';
    first = false;
    out_ << '"';
    for (char c : guard_formula_cell(cell)) {
      if (c == '"') out_ << '"';
      out_ << c;
    }
    out_ << '"';
  }
  ++rows_;
}

std::string money_cell(double amount) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", amount);
  return buf;
}

std::string count_cell(std::int64_t n) {
  return std::to_string(n);
}

std::string ratio_cell(double part, double whole) {
  if (whole <= 0) return "";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f%%", 100.0 * part / whole);
  return buf;
}

}  // namespace veltrano::functions
