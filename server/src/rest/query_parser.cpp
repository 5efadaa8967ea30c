/*
 * Turns the name and value pairs of a request's query into a query tree, without looking at the
 * schema. parse_query_tree sends each pair to the parser for its name, and a name it does not
 * reserve becomes a filter on the column of that name. Filters, alone or inside `or`, share
 * parse_condition; `select` goes through a recursive reader for its nested embeds. The first error
 * stops the parse, and the size of the whole tree is checked at the end.
 */
#include "rest/query_parser.h"

#include <array>
#include <charconv>

#include "core/number_text.h"

namespace veltrano::rest {
namespace {

// Embeds deeper than this are refused; the schema has no chain this long, and the limit keeps
// a hostile query from exhausting the stack.
constexpr int max_embed_depth = 8;

core::error parse_error(std::string message) {
  return core::bad_request(std::move(message));
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

struct op_name {
  std::string_view name;
  filter_op op;
};

constexpr std::array<op_name, 10> op_names{{{"eq", filter_op::eq},
                                            {"neq", filter_op::neq},
                                            {"gt", filter_op::gt},
                                            {"gte", filter_op::gte},
                                            {"lt", filter_op::lt},
                                            {"lte", filter_op::lte},
                                            {"like", filter_op::like},
                                            {"ilike", filter_op::ilike},
                                            {"in", filter_op::in},
                                            {"is", filter_op::is}}};

bool find_op(std::string_view name, filter_op& out) {
  for (const auto& o : op_names) {
    if (o.name == name) {
      out = o.op;
      return true;
    }
  }
  return false;
}

// Reads a double-quoted value starting at s[pos] == '"'; `\x` stands for x. Leaves pos after
// the closing quote.
bool read_quoted(std::string_view s, std::size_t& pos, std::string& out) {
  ++pos;
  while (pos < s.size()) {
    char c = s[pos++];
    if (c == '"') return true;
    if (c == '\\') {
      // A backslash as the last character has nothing to stand for, so the value is unterminated.
      if (pos >= s.size()) return false;
      c = s[pos++];
    }
    out.push_back(c);
  }
  return false;
}

// `(v1,v2,...)`, the whole of s; values with `,`, `(`, `)` or `"` come double-quoted.
bool read_list(std::string_view s, std::vector<std::string>& out) {
  if (s.size() < 2 || s.front() != '(' || s.back() != ')') return false;
  std::string_view inner = s.substr(1, s.size() - 2);
  // `()` is a valid list of no values; without this return the loop would add one empty string.
  if (inner.empty()) return true;
  std::size_t pos = 0;
  while (true) {
    std::string item;
    if (pos < inner.size() && inner[pos] == '"') {
      if (!read_quoted(inner, pos, item)) return false;
    } else {
      while (pos < inner.size() && inner[pos] != ',') {
        char c = inner[pos];
        if (c == '(' || c == ')' || c == '"') return false;
        item.push_back(c);
        ++pos;
      }
    }
    out.push_back(std::move(item));
    // At the end of the text the list is complete. A trailing comma has been stepped over before
    // this test, so `(a,)` gives two values, the second one empty.
    if (pos == inner.size()) return true;
    if (inner[pos] != ',') return false;
    ++pos;
  }
}

// `[not.]op.value` for `column`. Inside or=(...) a plain value may itself be double-quoted.
core::result<filter> parse_condition(std::string column, std::string_view text, bool in_or) {
  auto fail = [&](std::string_view why) {
    return parse_error("failed to parse filter on \"" + column + "\" (" + std::string(text) +
                       "): " + std::string(why));
  };
  if (column.empty()) return fail("the column name is empty");
  filter f;
  f.column = column;
  std::string_view rest = text;
  // One `not.` is taken off; in `not.not.eq.1` the second is read as an operator and refused.
  if (rest.substr(0, 4) == "not.") {
    f.negated = true;
    rest.remove_prefix(4);
  }
  // Split at the first dot only, so `eq.1.5` keeps the value `1.5`.
  auto dot = rest.find('.');
  if (dot == std::string_view::npos) return fail("expected operator.value");
  if (!find_op(rest.substr(0, dot), f.op)) {
    return fail("unknown operator \"" + std::string(rest.substr(0, dot)) + "\"");
  }
  std::string_view value = rest.substr(dot + 1);
  switch (f.op) {
    case filter_op::in:
      if (!read_list(value, f.values)) return fail("expected a list (v1,v2,...)");
      break;
    case filter_op::is:
      if (value != "null" && value != "true" && value != "false") {
        return fail("is takes null, true or false");
      }
      f.value = value;
      break;
    default:
      // In an or group quotes let a value hold commas and parentheses, and are removed here.
      // Outside one, `eq."a"` keeps its quotes as part of the value.
      if (in_or && !value.empty() && value.front() == '"') {
        std::size_t pos = 0;
        if (!read_quoted(value, pos, f.value) || pos != value.size()) {
          return fail("unterminated or misplaced quote");
        }
      } else {
        f.value = value;
      }
  }
  return f;
}

// A recursive descent reader in which `list` and `one` call each other and share `pos_`, so the
// outer list goes on where a nested one stopped. For `id,c:clinics(name)` the outer list reads id,
// then `one` takes c as alias and clinics as name, and a list at depth 1 reads name and the
// closing parenthesis. The reader keeps a view, so the text must outlive it.
class select_reader {
 public:
  explicit select_reader(std::string_view s) : s_(s) {}

  // Starts on the first character of a list, after any opening parenthesis. Depth 0 must end with
  // the text, and deeper lists with their own `)`, which is consumed here.
  core::result<std::vector<select_item>> list(int depth) {
    std::vector<select_item> items;
    while (true) {
      auto item = one(depth);
      if (!item.ok()) return std::move(item).err();
      items.push_back(std::move(item).value());
      skip_spaces();
      if (pos_ == s_.size()) {
        if (depth > 0) return fail("missing \")\"");
        return items;
      }
      char c = s_[pos_];
      if (c == ',') {
        ++pos_;
        continue;
      }
      if (c == ')' && depth > 0) {
        ++pos_;
        return items;
      }
      return fail(std::string("unexpected \"") + c + "\"");
    }
  }

 private:
  core::error fail(std::string why) const {
    return parse_error("failed to parse select parameter (" + std::string(s_) + ") at " +
                       std::to_string(pos_) + ": " + why);
  }

  void skip_spaces() {
    while (pos_ < s_.size() && s_[pos_] == ' ') ++pos_;
  }

  // Spaces inside a name are kept. When nothing is read the view is empty, which `one` refuses:
  // `a,,b` fails and so does `clinics()`.
  std::string_view name() {
    std::size_t start = pos_;
    while (pos_ < s_.size()) {
      char c = s_[pos_];
      if (c == ',' || c == '(' || c == ')' || c == ':') break;
      ++pos_;
    }
    return trim(s_.substr(start, pos_ - start));
  }

  core::result<select_item> one(int depth) {
    skip_spaces();
    std::string_view first = name();
    if (first.empty()) return fail("empty item");
    select_item item;
    if (pos_ < s_.size() && s_[pos_] == ':') {
      ++pos_;
      item.alias = first;
      first = name();
      if (first.empty()) return fail("empty name after alias");
      // An alias has to be followed by an embed, so `total:amount` is refused.
      if (pos_ >= s_.size() || s_[pos_] != '(') {
        return fail("an alias is allowed only on an embedded table");
      }
    }
    if (first == "*") {
      if (pos_ < s_.size() && s_[pos_] == '(') return fail("\"*\" cannot be embedded");
      item.k = select_item::kind::star;
      return item;
    }
    item.name = first;
    if (pos_ < s_.size() && s_[pos_] == '(') {
      // The top level is depth 0, so eight nested embeds pass and the ninth is refused before the
      // recursion.
      if (depth + 1 > max_embed_depth) return fail("embedding is nested too deeply");
      ++pos_;
      item.k = select_item::kind::embed;
      auto children = list(depth + 1);
      if (!children.ok()) return std::move(children).err();
      item.children = std::move(children).value();
      return item;
    }
    item.k = select_item::kind::column;
    return item;
  }

  std::string_view s_;
  std::size_t pos_ = 0;
};

core::result<std::int64_t> parse_count(std::string_view name, std::string_view text) {
  std::int64_t v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // from_chars stops at the first character that is no digit, hence the end check for `12x`;
  // overflow comes back in `ec`. The sign test also refuses `-0`, whose value is not negative.
  // Empty text is tested first, so `front()` is not called on it.
  if (text.empty() || !core::number_text_length_ok(text) || ec != std::errc() ||
      end != text.data() + text.size() || v < 0 || text.front() == '+' || text.front() == '-') {
    return parse_error("\"" + std::string(name) + "\" must be a whole number of 0 or more");
  }
  return v;
}

core::result<std::vector<std::string>> parse_names(std::string_view name, std::string_view text) {
  std::vector<std::string> out;
  while (true) {
    auto comma = text.find(',');
    std::string_view part = trim(text.substr(0, comma));
    // Quotes are simply stripped, with no escapes, after the split at commas, so a name cannot
    // hold a comma.
    if (part.size() >= 2 && part.front() == '"' && part.back() == '"') {
      part = part.substr(1, part.size() - 2);
    }
    if (part.empty()) {
      return parse_error("\"" + std::string(name) + "\" must be a comma list of column names");
    }
    out.emplace_back(part);
    if (comma == std::string_view::npos) return out;
    text.remove_prefix(comma + 1);
  }
}

}  // namespace

core::result<std::vector<select_item>> parse_select(std::string_view text) {
  // Blank text gives no items, which check_select takes as all columns; the reader would refuse it
  // as an empty item.
  if (trim(text).empty()) return std::vector<select_item>{};
  return select_reader(text).list(0);
}

core::result<filter> parse_filter(std::string column, std::string_view text) {
  return parse_condition(std::move(column), text, false);
}

core::result<std::vector<filter>> parse_or(std::string_view text) {
  auto fail = [&](std::string_view why) {
    return parse_error("failed to parse or (" + std::string(text) + "): " + std::string(why));
  };
  if (text.size() < 2 || text.front() != '(' || text.back() != ')') {
    return fail("expected (filter,filter,...)");
  }
  std::string_view inner = text.substr(1, text.size() - 2);
  // Split at the commas outside quotes and parentheses.
  std::vector<std::string_view> terms;
  // Commas split just at depth 0 and outside quotes: `a.eq.1,b.in.(2,3)` gives `a.eq.1` and
  // `b.in.(2,3)`.
  int depth = 0;
  bool quoted = false;
  std::size_t start = 0;
  for (std::size_t i = 0; i < inner.size(); ++i) {
    char c = inner[i];
    if (quoted) {
      if (c == '\\') {
        // Skips the escaped character, so that `\"` does not end the quoted part.
        ++i;
      } else if (c == '"') {
        quoted = false;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')') {
      if (--depth < 0) return fail("unbalanced parentheses");
    } else if (c == ',' && depth == 0) {
      terms.push_back(inner.substr(start, i - start));
      start = i + 1;
    }
  }
  if (quoted || depth != 0) return fail("unbalanced quotes or parentheses");
  // The last term has no comma after it. For `()` it is empty and is refused below for its missing
  // dot.
  terms.push_back(inner.substr(start));

  std::vector<filter> out;
  for (std::string_view term : terms) {
    term = trim(term);
    auto dot = term.find('.');
    auto paren = term.find('(');
    // A parenthesis before the first dot means a group such as `and(a.eq.1,b.eq.2)`; in
    // `b.in.(2,3)` the dot comes first.
    if (paren != std::string_view::npos && (dot == std::string_view::npos || paren < dot)) {
      return fail("nested and()/or() groups are not supported");
    }
    if (dot == std::string_view::npos) return fail("expected column.operator.value");
    auto f = parse_condition(std::string(term.substr(0, dot)), term.substr(dot + 1), true);
    if (!f.ok()) return std::move(f).err();
    out.push_back(std::move(f).value());
  }
  return out;
}

core::result<std::vector<order_term>> parse_order(std::string_view text) {
  std::vector<order_term> out;
  while (true) {
    auto comma = text.find(',');
    std::string_view part = trim(text.substr(0, comma));
    auto fail = [&](std::string_view why) {
      return parse_error("failed to parse order (" + std::string(part) + "): " + std::string(why));
    };
    order_term t;
    auto dot = part.find('.');
    t.column = trim(part.substr(0, dot));
    if (t.column.empty()) return fail("the column name is empty");
    std::string_view mods =
        dot == std::string_view::npos ? std::string_view() : part.substr(dot + 1);
    if (dot != std::string_view::npos && mods.empty()) return fail("trailing \".\"");
    bool direction_seen = false;
    while (!mods.empty()) {
      auto next = mods.find('.');
      std::string_view m = mods.substr(0, next);
      mods = next == std::string_view::npos ? std::string_view() : mods.substr(next + 1);
      // `nulls_first` is an optional, tested here for being set and not for its value. So a
      // direction comes at most once and before the nulls word: `a.nullslast.desc` is refused,
      // `a.desc.nullslast` gives descending with nulls last.
      if ((m == "asc" || m == "desc") && !direction_seen && !t.nulls_first) {
        t.descending = m == "desc";
        direction_seen = true;
      } else if ((m == "nullsfirst" || m == "nullslast") && !t.nulls_first) {
        t.nulls_first = m == "nullsfirst";
      } else {
        return fail("expected asc or desc, then nullsfirst or nullslast");
      }
      // A dot with nothing behind it would otherwise end the loop unnoticed, as in `a.desc.`.
      if (next != std::string_view::npos && mods.empty()) return fail("trailing \".\"");
    }
    out.push_back(std::move(t));
    if (comma == std::string_view::npos) return out;
    text.remove_prefix(comma + 1);
  }
}

namespace {

std::size_t filter_terms(const filter& f) {
  // Each value of an `in` list counts, and an empty list still counts as one filter.
  return f.op == filter_op::in ? std::max<std::size_t>(1, f.values.size()) : 1;
}

std::size_t embed_terms(const std::vector<select_item>& items) {
  std::size_t n = 0;
  // Plain columns and `*` add nothing; an embed adds one plus the embeds inside it, so `a(b(id))`
  // counts 2.
  for (const auto& item : items)
    if (item.k == select_item::kind::embed) n += 1 + embed_terms(item.children);
  return n;
}

}  // namespace

// Order terms, conflict columns and written columns are not counted. The filters `id=in.(1,2,3)`
// and `name=eq.x` with one embed make 3 + 1 + 1 = 5.
std::size_t query_terms(const query_tree& tree) {
  std::size_t n = embed_terms(tree.select);
  for (const auto& f : tree.filters) n += filter_terms(f);
  for (const auto& group : tree.or_groups)
    for (const auto& f : group) n += filter_terms(f);
  return n;
}

core::result<query_tree> parse_query_tree(const query_params& params) {
  query_tree tree;
  bool seen_select = false, seen_order = false;
  auto once = [](bool& seen, std::string_view name) -> core::status {
    if (seen) return parse_error("\"" + std::string(name) + "\" is given more than once");
    seen = true;
    return core::ok_v;
  };
  bool seen_limit = false, seen_offset = false, seen_conflict = false, seen_columns = false;
  for (const auto& [name, value] : params) {
    if (name == "select") {
      if (auto s = once(seen_select, name); !s.ok()) return std::move(s).err();
      auto r = parse_select(value);
      if (!r.ok()) return std::move(r).err();
      tree.select = std::move(r).value();
    } else if (name == "order") {
      if (auto s = once(seen_order, name); !s.ok()) return std::move(s).err();
      auto r = parse_order(value);
      if (!r.ok()) return std::move(r).err();
      tree.order = std::move(r).value();
    } else if (name == "limit" || name == "offset") {
      if (auto s = once(name == "limit" ? seen_limit : seen_offset, name); !s.ok()) {
        return std::move(s).err();
      }
      auto r = parse_count(name, value);
      if (!r.ok()) return std::move(r).err();
      (name == "limit" ? tree.limit : tree.offset) = r.value();
    } else if (name == "or") {
      auto r = parse_or(value);
      if (!r.ok()) return std::move(r).err();
      tree.or_groups.push_back(std::move(r).value());
    } else if (name == "on_conflict" || name == "columns") {
      if (auto s = once(name == "columns" ? seen_columns : seen_conflict, name); !s.ok()) {
        return std::move(s).err();
      }
      auto r = parse_names(name, value);
      if (!r.ok()) return std::move(r).err();
      (name == "columns" ? tree.columns : tree.on_conflict) = std::move(r).value();
    } else {
      // The same column may come more than once, as in a range given by `gte` and `lt`, and each
      // pair adds a filter.
      auto r = parse_filter(name, value);
      if (!r.ok()) return std::move(r).err();
      tree.filters.push_back(std::move(r).value());
    }
  }
  // The limit is on the total, so it is tested when all parameters are in; exactly
  // `max_query_terms` terms still pass.
  if (query_terms(tree) > max_query_terms)
    return core::bad_request("The query has more than " + std::to_string(max_query_terms) +
                             " filters, or parts, in values and embeds in all.");
  return tree;
}

}  // namespace veltrano::rest
