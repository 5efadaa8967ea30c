// libFuzzer entry: any bytes, cut into records at LF and into cells at the unit separator
// (0x1F), written as a report's CSV. Nothing may crash or hang, however long a cell; and the
// file must read back, cell by cell, as the guarded text of what was written.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "functions/report_csv.h"

namespace {

using records = std::vector<std::vector<std::string>>;

records split(std::string_view text) {
  records out{{""}};
  for (char c : text) {
    if (c == '\n')
      out.push_back({""});
    else if (c == '\x1f')
      out.back().emplace_back();
    else
      out.back().back() += c;
  }
  return out;
}

// The writer's own dialect: every field quoted, quotes doubled, commas and LFs between.
records read_back(std::string_view csv) {
  records out{{""}};
  std::size_t i = 0;
  while (i < csv.size()) {
    if (csv[i] != '"') std::abort();
    for (++i;; ++i) {
      if (i >= csv.size()) std::abort();
      if (csv[i] == '"') {
        if (i + 1 < csv.size() && csv[i + 1] == '"') {
          out.back().back() += '"';
          ++i;
        } else {
          ++i;
          break;
        }
      } else {
        out.back().back() += csv[i];
      }
    }
    if (i == csv.size()) break;
    if (csv[i] == ',')
      out.back().emplace_back();
    else if (csv[i] == '\n')
      out.push_back({""});
    else
      std::abort();
    ++i;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const records rows = split({reinterpret_cast<const char*>(data), size});
  std::ostringstream out;
  veltrano::functions::csv_writer csv(out);
  for (const auto& row : rows) csv.row(row);
  const records back = read_back(out.str());
  if (back.size() != rows.size()) std::abort();
  for (std::size_t r = 0; r < rows.size(); ++r) {
    if (back[r].size() != rows[r].size()) std::abort();
    for (std::size_t c = 0; c < rows[r].size(); ++c) {
      const std::string& cell = rows[r][c];
      const std::string guarded = veltrano::functions::guard_formula_cell(cell);
      if (back[r][c] != guarded) std::abort();
      if (guarded != cell && guarded != "'" + cell) std::abort();
    }
  }
  return 0;
}
