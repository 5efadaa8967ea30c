/*
 * Builds the text of report CSVs: numbers become cell strings, and a row of cells becomes one
 * quoted record. Each record is assembled in memory and then written and counted in one go, so the
 * row and byte counts advance together.
 */
#include "functions/report_csv.h"

#include <cstdio>

namespace veltrano::functions {
namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// Whether `t` is a signed decimal number ("-12", "+3.50"): one linear pass, so a cell of any
// length costs only its length.
bool plain_number(std::string_view t) {
  std::size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  const std::size_t whole = i;
  while (i < t.size() && is_digit(t[i])) ++i;
  // No digits before the point means no number, so "-" and ".5" both end here.
  if (i == whole) return false;
  if (i == t.size()) return true;
  if (t[i] != '.') return false;
  const std::size_t fraction = ++i;
  while (i < t.size() && is_digit(t[i])) ++i;
  // "3.50" passes, while "3." and "3.5x" do not.
  return i > fraction && i == t.size();
}

bool needs_guard(std::string_view t) {
  // Quotes already in front are looked past, so that the text behind them decides.
  const std::size_t start = t.find_first_not_of('\'');
  if (start == std::string_view::npos) return false;
  const char c = t[start];
  // "-12" stays as it is, while "-12+A1" gets the quote.
  if (c == '=' || c == '+' || c == '-' || c == '@' || c == '\t' || c == '\r')
    return !plain_number(t.substr(start));
  return false;
}

}  // namespace

std::string guard_formula_cell(std::string_view text) {
  return needs_guard(text) ? "'" + std::string(text) : std::string(text);
}

core::status csv_writer::row(const std::vector<std::string>& cells) {
  if (!stopped_ && before_row_)
    if (auto st = before_row_(bytes_); !st) stopped_ = std::move(st).err();
  if (stopped_) return *stopped_;
  std::string line;
  // The newline goes before each record but the first, so the file ends without one.
  if (rows_ > 0) line += '\n';
  bool first = true;
  for (const auto& cell : cells) {
    if (!first) line += ',';
    first = false;
    line += '"';
    for (char c : guard_formula_cell(cell)) {
      if (c == '"') line += '"';
      line += c;
    }
    line += '"';
  }
  out_ << line;
  // Quotes, commas and the newline count too: a first row of a and b adds 7 bytes.
  bytes_ += static_cast<std::int64_t>(line.size());
  ++rows_;
  return core::ok_v;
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
  // Avoids dividing by zero; 1 of 8 gives "12.5%".
  if (whole <= 0) return "";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f%%", 100.0 * part / whole);
  return buf;
}

}  // namespace veltrano::functions
