#include "rest/substring_index.h"

#include <algorithm>
#include <type_traits>
#include <vector>

#include "core/utf8.h"

namespace veltrano::rest {
namespace {

constexpr substring_index patients_search{
    "patients", "patients_search", "patients_search_terms", {"name", "phone"}};

// Runs of this many characters are phrases of the index's FTS5 queries; shorter ones are
// found through its vocabulary.
constexpr std::size_t shortest_run = 3;

// The number of code points of `s`, or nullopt when `s` is not well-formed UTF-8 or holds a
// NUL: the index and LIKE could read such text differently, so it is left to the plain plan.
std::optional<std::size_t> code_points(std::string_view s) {
  if (s.find('\0') != std::string_view::npos) return std::nullopt;
  return core::utf8_code_points(s);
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

// The runs of `f`'s pattern when `f` is an `ilike` an index column can serve, or nullopt.
std::optional<std::vector<std::string>> served_runs(const checked_filter& f,
                                                    const substring_index& ix) {
  if (f.op != filter_op::ilike || f.negated || f.values.size() != 1) return std::nullopt;
  if (std::find(std::begin(ix.columns), std::end(ix.columns), f.column->name) ==
      std::end(ix.columns))
    return std::nullopt;
  const auto* pattern = std::get_if<std::string>(&f.values.front());
  if (pattern == nullptr) return std::nullopt;
  auto runs = literal_runs(*pattern);
  for (const auto& run : runs)
    if (!code_points(run)) return std::nullopt;
  return runs;
}

// What `each` gives for the filters of `q` that can narrow its rows, as alternatives of which
// one must hold: per filter, its own; per or-group, its members', when each member gives one.
template <typename Each>
auto narrowing_groups(const checked_query& q, Each each) {
  using given = typename std::invoke_result_t<Each, const checked_filter&>::value_type;
  std::vector<std::vector<given>> out;
  for (const auto& f : q.filters)
    if (auto g = each(f)) out.push_back({std::move(*g)});
  for (const auto& group : q.or_groups) {
    std::vector<given> any;
    for (const auto& f : group) {
      auto g = each(f);
      if (!g) {
        any.clear();
        break;
      }
      any.push_back(std::move(*g));
    }
    if (!any.empty()) out.push_back(std::move(any));
  }
  return out;
}

// `column : "run" AND ...` for the runs long enough to index, or nullopt when there is none.
std::optional<std::string> filter_match(const checked_filter& f, const substring_index& ix) {
  auto runs = served_runs(f, ix);
  if (!runs) return std::nullopt;
  std::string out;
  for (const auto& run : *runs) {
    if (*code_points(run) < shortest_run) continue;
    if (!out.empty()) out += " AND ";
    out += f.column->name;
    out += " : \"";
    for (char c : run) {
      if (c == '"') out.push_back('"');
      out.push_back(c);
    }
    out.push_back('"');
  }
  if (out.empty()) return std::nullopt;
  return out;
}

// An FTS5 query whose matches include every row the filters of `q` on indexed columns can
// select, or nullopt when no filter has a run of shortest_run characters.
std::optional<std::string> substring_match(const checked_query& q, const substring_index& ix) {
  auto groups = narrowing_groups(q, [&](const checked_filter& f) { return filter_match(f, ix); });
  if (groups.empty()) return std::nullopt;
  std::string out;
  for (const auto& any : groups) {
    if (!out.empty()) out += " AND ";
    if (any.size() > 1) out.push_back('(');
    for (std::size_t i = 0; i < any.size(); ++i) out += (i > 0 ? " OR (" : "(") + any[i] + ")";
    if (any.size() > 1) out.push_back(')');
  }
  return out;
}

// A trigram that begins with a filter's run, on its column: the run's first characters as the
// tokenizer folds them.
struct term_start {
  std::string_view column;
  std::string prefix;
};

// The longest start `f`'s runs give: the ASCII characters a run begins with, at most
// shortest_run of them (the tokenizer folds other letters by tables of its own). Nullopt when
// no run begins with one.
std::optional<term_start> filter_start(const checked_filter& f, const substring_index& ix) {
  auto runs = served_runs(f, ix);
  if (!runs) return std::nullopt;
  std::string best;
  for (const auto& run : *runs) {
    std::string prefix;
    for (char c : run) {
      if (prefix.size() == shortest_run || static_cast<unsigned char>(c) >= 0x80) break;
      prefix.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    }
    if (prefix.size() > best.size()) best = std::move(prefix);
  }
  if (best.empty()) return std::nullopt;
  return term_start{f.column->name, std::move(best)};
}

// The rows with a trigram beginning with any of `starts` on its column, once per occurrence;
// one range of the vocabulary per distinct prefix.
statement vocabulary_candidates(std::vector<term_start> starts, const substring_index& ix) {
  std::sort(starts.begin(), starts.end(),
            [](const auto& a, const auto& b) { return a.prefix < b.prefix; });
  const std::string terms = quote_name(ix.terms);
  statement out;
  for (std::size_t i = 0; i < starts.size();) {
    std::size_t j = i;
    std::string columns;
    const std::string& prefix = starts[i].prefix;
    for (; j < starts.size() && starts[j].prefix == prefix; ++j) {
      columns += columns.empty() ? "?" : ", ?";
      out.params.emplace_back(std::string(starts[j].column));
    }
    std::string after = prefix;
    ++after.back();  // ASCII: the increment stays within a byte
    if (!out.sql.empty()) out.sql += " UNION ALL ";
    out.sql += "SELECT \"doc\" AS \"c\" FROM " + terms + " WHERE \"col\" IN (" + columns +
               ") AND \"term\" >= ? AND \"term\" < ?";
    out.params.emplace_back(prefix);
    out.params.emplace_back(std::move(after));
    i = j;
  }
  return out;
}

}  // namespace

const substring_index* substring_index_of(const catalog::table& t) {
  return t.name == patients_search.table ? &patients_search : nullptr;
}

std::optional<candidate_rows> substring_candidates(const checked_query& q,
                                                   const substring_index& ix) {
  if (auto match = substring_match(q, ix)) {
    const std::string index = quote_name(ix.index);
    return candidate_rows{{"SELECT rowid AS \"c\" FROM " + index + " WHERE " + index + " MATCH ?",
                           {std::move(*match)}},
                          false};
  }
  // One alternative narrows enough: its rows include every row the read can select.
  auto groups = narrowing_groups(q, [&](const checked_filter& f) { return filter_start(f, ix); });
  if (groups.empty()) return std::nullopt;
  return candidate_rows{vocabulary_candidates(std::move(groups.front()), ix), true};
}

}  // namespace veltrano::rest
