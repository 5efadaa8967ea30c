#include "rest/substring_index.h"

#include <algorithm>
#include <vector>

namespace veltrano::rest {
namespace {

constexpr substring_index patients_search{"patients", "patients_search", {"name", "phone"}};

// A trigram index finds runs of at least three characters; shorter ones have no trigram.
constexpr std::size_t shortest_run = 3;

// The number of code points of `s`, or nullopt when `s` is not well-formed UTF-8 or holds a
// NUL: the index and LIKE could read such text differently, so it is left to the plain plan.
std::optional<std::size_t> code_points(std::string_view s) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t len = c < 0x80           ? 1
                      : (c >> 5) == 0x6  ? 2
                      : (c >> 4) == 0xE  ? 3
                      : (c >> 3) == 0x1E ? 4
                                         : 0;
    if (c == 0 || len == 0 || (len == 2 && c < 0xC2) || i + len > s.size()) return std::nullopt;
    for (std::size_t k = 1; k < len; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return std::nullopt;
    if (len == 3) {
      const auto c1 = static_cast<unsigned char>(s[i + 1]);
      if ((c == 0xE0 && c1 < 0xA0) || (c == 0xED && c1 >= 0xA0)) return std::nullopt;
    } else if (len == 4) {
      const auto c1 = static_cast<unsigned char>(s[i + 1]);
      if (c > 0xF4 || (c == 0xF0 && c1 < 0x90) || (c == 0xF4 && c1 >= 0x90)) return std::nullopt;
    }
    i += len;
    ++n;
  }
  return n;
}

// The literal runs of a LIKE pattern written with ESCAPE '\' (as the query checker writes
// them: `%` the only wildcard, `\` before a character that stands for itself).
std::vector<std::string> literal_runs(std::string_view pattern) {
  std::vector<std::string> runs(1);
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    char c = pattern[i];
    if (c == '%' || c == '_') {
      runs.emplace_back();
      continue;
    }
    if (c == '\\' && i + 1 < pattern.size()) c = pattern[++i];
    runs.back().push_back(c);
  }
  return runs;
}

// `column : "run" AND ...` for the runs long enough to index, or empty when there is none.
std::string filter_match(const checked_filter& f, const substring_index& ix) {
  if (f.op != filter_op::ilike || f.negated || f.values.size() != 1) return {};
  if (std::find(std::begin(ix.columns), std::end(ix.columns), f.column->name) ==
      std::end(ix.columns))
    return {};
  const auto* pattern = std::get_if<std::string>(&f.values.front());
  if (pattern == nullptr) return {};
  std::string out;
  for (const auto& run : literal_runs(*pattern)) {
    auto n = code_points(run);
    if (!n) return {};
    if (*n < shortest_run) continue;
    if (!out.empty()) out += " AND ";
    out += f.column->name;
    out += " : \"";
    for (char c : run) {
      if (c == '"') out.push_back('"');
      out.push_back(c);
    }
    out.push_back('"');
  }
  return out;
}

}  // namespace

const substring_index* substring_index_of(const catalog::table& t) {
  return t.name == patients_search.table ? &patients_search : nullptr;
}

std::optional<std::string> substring_match(const checked_query& q, const substring_index& ix) {
  std::vector<std::string> terms;
  for (const auto& f : q.filters) {
    if (auto m = filter_match(f, ix); !m.empty()) terms.push_back("(" + m + ")");
  }
  for (const auto& group : q.or_groups) {
    std::string any;
    for (const auto& f : group) {
      auto m = filter_match(f, ix);
      if (m.empty()) {
        any.clear();
        break;
      }
      any += any.empty() ? "((" : " OR (";
      any += m + ")";
    }
    if (!any.empty()) terms.push_back(any + ")");
  }
  if (terms.empty()) return std::nullopt;
  std::string out;
  for (const auto& t : terms) out += out.empty() ? t : " AND " + t;
  return out;
}

}  // namespace veltrano::rest
