#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace veltrano::functions {

// A cell's text as it may safely stand in a CSV file: text a spreadsheet would run as a formula
// (starting with =, +, -, @, a tab or a CR, and not a plain number) gets a leading "'"; so does
// text that already starts with "'" before such text, so that one quote taken off on import
// gives back what was stored.
std::string guard_formula_cell(std::string_view text);

// Writes UTF-8 CSV records to a stream: every field quoted, quotes doubled, LF between records.
// `before_row`, when given, is asked before each record with the bytes written so far; its error
// stops the writing and is every later row's answer.
class csv_writer {
 public:
  using guard = std::function<core::status(std::int64_t bytes)>;
  explicit csv_writer(std::ostream& out, guard before_row = {})
      : out_(out), before_row_(std::move(before_row)) {}
  core::status row(const std::vector<std::string>& cells);
  std::int64_t rows() const { return rows_; }
  std::int64_t bytes() const { return bytes_; }

 private:
  std::ostream& out_;
  guard before_row_;
  std::optional<core::error> stopped_;
  std::int64_t rows_ = 0;
  std::int64_t bytes_ = 0;
};

// Numbers as report cells: amounts with two decimals, counts as whole numbers.
std::string money_cell(double amount);
std::string count_cell(std::int64_t n);
std::string ratio_cell(double part, double whole);  // a percentage with one decimal, "" for 0/0

}  // namespace veltrano::functions
