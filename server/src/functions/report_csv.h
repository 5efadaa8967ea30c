#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace veltrano::functions {

// A cell's text as it may safely stand in a CSV file: text a spreadsheet would run as a formula
// (starting with =, +, -, @, a tab or a CR, and not a plain number) gets a leading "'"; so does
// text that already starts with "'" before such text, so that one quote taken off on import
// gives back what was stored.
std::string guard_formula_cell(std::string_view text);

// Writes UTF-8 CSV records to a stream: every field quoted, quotes doubled, LF between records.
class csv_writer {
 public:
  explicit csv_writer(std::ostream& out) : out_(out) {}
  void row(const std::vector<std::string>& cells);
  std::int64_t rows() const { return rows_; }

 private:
  std::ostream& out_;
  std::int64_t rows_ = 0;
};

// Numbers as report cells: amounts with two decimals, counts as whole numbers.
std::string money_cell(double amount);
std::string count_cell(std::int64_t n);
std::string ratio_cell(double part, double whole);  // a percentage with one decimal, "" for 0/0

}  // namespace veltrano::functions
