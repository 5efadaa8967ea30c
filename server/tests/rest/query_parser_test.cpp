/*
 * Checks the parsers that turn the text of a REST query string into select items, filters,
 * or-groups and sort terms, with no database involved. Each is tried alone on well-formed and
 * malformed text, then `parse_query_tree` is given whole parameter lists that combine them.
 * Refusals come back as error results, with status 400 or code PGRST100 wherever the tests look at
 * those. Most tests walk a table of cases and name the failing input in the message.
 */
#include "rest/query_parser.h"

#include <gtest/gtest.h>

namespace veltrano::rest {
namespace {

// A compact rendering of a select list, so a case fits on one line.
std::string render(const std::vector<select_item>& items) {
  std::string out;
  for (const auto& it : items) {
    // The separator goes in before an item once something has been written, so neither an empty
    // list nor the last item leaves a stray comma.
    if (!out.empty()) out += ",";
    switch (it.k) {
      case select_item::kind::star:
        out += "*";
        break;
      case select_item::kind::column:
        out += it.name;
        break;
      case select_item::kind::embed:
        // Children are rendered by the same function inside square brackets, so
        // `patient:patients(*)` becomes `patient:patients[*]` and nesting of any depth shows in
        // one string.
        if (!it.alias.empty()) out += it.alias + ":";
        out += it.name + "[" + render(it.children) + "]";
        break;
    }
  }
  return out;
}

TEST(parse_select, accepts_columns_stars_and_embeds) {
  struct tc {
    const char* in;
    const char* want;
  } cases[] = {
      {"*", "*"},
      {"", ""},
      {"id,name", "id,name"},
      {"id, name,  phone", "id,name,phone"},
      {"*,patients(name, phone)", "*,patients[name,phone]"},
      {"id,patient:patients(*)", "id,patient:patients[*]"},
      {"*,doctors(name),treatments(*),prescriptions(*)",
       "*,doctors[name],treatments[*],prescriptions[*]"},
      {"id,invoices(id,invoice_items(description,qty))",
       "id,invoices[id,invoice_items[description,qty]]"},
      {"id, a:b( c , d )", "id,a:b[c,d]"},
  };
  // Spaces around names are dropped, and an empty select is accepted as an empty list, not taken
  // as a star or an error.
  for (const auto& c : cases) {
    auto r = parse_select(c.in);
    ASSERT_TRUE(r.ok()) << c.in << ": " << r.err().message;
    EXPECT_EQ(render(r.value()), c.want) << c.in;
  }
}

TEST(parse_select, refuses_malformed_lists) {
  // An empty place between commas is refused, though a wholly empty list is not. So are an alias
  // on a plain column, an embed with no name or no children, and a chain of embeds nested nine
  // deep.
  for (const char* in : {"id,", ",id", "id,,name", "patients(name", "patients(name))", "patients()",
                         "a:b", "a:(x)", "*(x)", "a(b(c(d(e(f(g(h(i(j)))))))))", "id)"}) {
    auto r = parse_select(in);
    ASSERT_FALSE(r.ok()) << in;
    EXPECT_EQ(r.err().http_status, 400) << in;
    EXPECT_EQ(r.err().code, "PGRST100") << in;
  }
}

TEST(parse_filter, reads_every_operator) {
  struct tc {
    const char* in;
    filter_op op;
    bool negated;
    const char* value;
  } cases[] = {
      {"eq.5", filter_op::eq, false, "5"},
      {"neq.a", filter_op::neq, false, "a"},
      {"gt.2024-01-01", filter_op::gt, false, "2024-01-01"},
      {"gte.1.5", filter_op::gte, false, "1.5"},
      {"lt.x", filter_op::lt, false, "x"},
      {"lte.x", filter_op::lte, false, "x"},
      {"like.*ab*", filter_op::like, false, "*ab*"},
      {"ilike.*a.b*", filter_op::ilike, false, "*a.b*"},
      {"is.null", filter_op::is, false, "null"},
      {"is.true", filter_op::is, false, "true"},
      {"not.is.false", filter_op::is, true, "false"},
      {"not.eq.cancelled", filter_op::eq, true, "cancelled"},
      {"eq.", filter_op::eq, false, ""},
      {"eq.\"quoted\"", filter_op::eq, false, "\"quoted\""},  // literal outside or=()
      {"eq.a,b(c)", filter_op::eq, false, "a,b(c)"},
  };
  // Only the dot after the operator separates, so `gte.1.5` keeps the value 1.5. A leading `not.`
  // is taken off first: `not.is.false` gives operator is, negated, with value false. Nothing after
  // the operator is a valid empty value for eq.
  for (const auto& c : cases) {
    auto r = parse_filter("col", c.in);
    ASSERT_TRUE(r.ok()) << c.in << ": " << r.err().message;
    EXPECT_EQ(r->column, "col");
    EXPECT_EQ(r->op, c.op) << c.in;
    EXPECT_EQ(r->negated, c.negated) << c.in;
    EXPECT_EQ(r->value, c.value) << c.in;
  }
}

TEST(parse_filter, reads_in_lists_with_quoting) {
  struct tc {
    const char* in;
    std::vector<std::string> want;
  } cases[] = {
      {"in.(a,b,c)", {"a", "b", "c"}},
      {"in.()", {}},
      {"in.(one)", {"one"}},
      {"in.(\"a,b\",\"(c)\")", {"a,b", "(c)"}},
      {"in.(\"say \\\"hi\\\"\",\"back\\\\slash\")", {"say \"hi\"", "back\\slash"}},
      {"in.(a,,b)", {"a", "", "b"}},
      {"not.in.(x,y)", {"x", "y"}},
  };
  // Quotes do count inside a list: commas and parentheses within them belong to the value, and a
  // backslash keeps the next character. `in.()` holds no values, while `in.(a,,b)` holds three,
  // the middle one empty.
  for (const auto& c : cases) {
    auto r = parse_filter("id", c.in);
    ASSERT_TRUE(r.ok()) << c.in << ": " << r.err().message;
    EXPECT_EQ(r->op, filter_op::in);
    EXPECT_EQ(r->values, c.want) << c.in;
  }
}

TEST(parse_filter, refuses_malformed_filters) {
  // Operators are matched in lower case only, `is` takes a fixed set of words, and `not` may stand
  // once and needs an operator after it. In a list, a quote must close right before a comma or the
  // end, and a bare parenthesis is refused.
  for (const char* in : {"5", "equals.5", "EQ.5", "is.maybe", "in.a,b", "in.(a", "in.(\"a)",
                         "in.(\"a\"b)", "in.(a(b))", "not.5", "not.not.eq.5", ""}) {
    auto r = parse_filter("col", in);
    ASSERT_FALSE(r.ok()) << in;
    EXPECT_EQ(r.err().code, "PGRST100") << in;
  }
  // The filter text is valid here, so the refusal comes from the empty column name.
  EXPECT_FALSE(parse_filter("", "eq.1").ok());
}

TEST(parse_or, splits_terms_and_unquotes_values) {
  // A comma splits terms only outside quotes and outside the parentheses of an in list, which
  // leaves four terms here. Unlike a filter of its own, a term loses the quotes around its value.
  auto r =
      parse_or("(name.ilike.*ab*,phone.ilike.\"*a,b(c)*\",status.not.in.(x,\"y,z\"),a.is.null)");
  ASSERT_TRUE(r.ok()) << r.err().message;
  // The checks below index up to 3, so a shorter result has to stop the test here.
  ASSERT_EQ(r->size(), 4u);
  EXPECT_EQ((*r)[0].column, "name");
  EXPECT_EQ((*r)[0].op, filter_op::ilike);
  EXPECT_EQ((*r)[0].value, "*ab*");
  EXPECT_EQ((*r)[1].column, "phone");
  EXPECT_EQ((*r)[1].value, "*a,b(c)*");
  EXPECT_EQ((*r)[2].op, filter_op::in);
  // Within a group the negation stands between column and operator, as in `status.not.in`.
  EXPECT_TRUE((*r)[2].negated);
  EXPECT_EQ((*r)[2].values, (std::vector<std::string>{"x", "y,z"}));
  EXPECT_EQ((*r)[3].op, filter_op::is);

  // On the wire the value is "a\"b\\c" with its quotes; removing them and the two escaping
  // backslashes leaves a"b\c.
  auto escaped = parse_or("(name.eq.\"a\\\"b\\\\c\")");
  ASSERT_TRUE(escaped.ok()) << escaped.err().message;
  EXPECT_EQ((*escaped)[0].value, "a\"b\\c");
}

TEST(parse_or, refuses_malformed_groups) {
  // The text must be one parenthesised group from its first character to its last, with a full
  // column, operator and value in each term. Nested `and(...)` and `or(...)` groups are refused
  // too.
  for (const char* in :
       {"name.eq.1", "(name.eq.1", "()", "(name)", "(and(a.eq.1,b.eq.2))", "(or(a.eq.1))",
        "(a.eq.\"x)", "(a.eq.\"x\"y)", "(a.eq.1))(", "(a.eq.1,)", "(a.bogus.1)"}) {
    auto r = parse_or(in);
    ASSERT_FALSE(r.ok()) << in;
    EXPECT_EQ(r.err().code, "PGRST100") << in;
  }
}

TEST(parse_order, reads_directions_and_nulls) {
  auto r = parse_order("created_at.desc,name,age.asc.nullsfirst, b.nullslast");
  ASSERT_TRUE(r.ok()) << r.err().message;
  ASSERT_EQ(r->size(), 4u);
  EXPECT_TRUE((*r)[0].descending);
  // The placement of nulls has three states: unset when the request says nothing, true for
  // nullsfirst and false for nullslast. A missing direction means ascending.
  EXPECT_FALSE((*r)[0].nulls_first.has_value());
  EXPECT_FALSE((*r)[1].descending);
  EXPECT_EQ((*r)[2].nulls_first, std::optional<bool>(true));
  EXPECT_EQ((*r)[3].column, "b");
  EXPECT_EQ((*r)[3].nulls_first, std::optional<bool>(false));
  // The direction has to come before the nulls word, so `a.nullsfirst.asc` fails where
  // `age.asc.nullsfirst` passed. An empty order is an error, unlike an empty select.
  for (const char* in :
       {"", "a,", "a.up", "a.desc.asc", "a.nullsfirst.asc", "a.", "a.asc.", ".asc"}) {
    EXPECT_FALSE(parse_order(in).ok()) << in;
  }
}

TEST(parse_query_tree, routes_reserved_names_and_filters) {
  query_params p = {{"select", "id,name"},
                    {"clinic_id", "eq.c1"},
                    {"date", "gte.2024-01-01"},
                    {"date", "lt.2024-02-01"},
                    {"or", "(a.eq.1,b.eq.2)"},
                    {"or", "(c.eq.3)"},
                    {"order", "date.desc"},
                    {"limit", "50"},
                    {"offset", "0"},
                    {"on_conflict", "clinic_id, user_id"},
                    {"columns", "\"a\",\"b\""}};
  auto r = parse_query_tree(p);
  ASSERT_TRUE(r.ok()) << r.err().message;
  EXPECT_EQ(r->select.size(), 2u);
  // A column may be repeated, and each use is kept as its own filter: clinic_id once and date
  // twice, which is how a range is asked for.
  EXPECT_EQ(r->filters.size(), 3u);
  // Repeated `or` parameters stay separate groups and are not merged into one.
  EXPECT_EQ(r->or_groups.size(), 2u);
  EXPECT_EQ(r->order.size(), 1u);
  EXPECT_EQ(r->limit, std::optional<std::int64_t>(50));
  EXPECT_EQ(r->offset, std::optional<std::int64_t>(0));
  // The space after the comma is dropped here, and the quotes around the names in `columns` are
  // removed below.
  EXPECT_EQ(r->on_conflict, (std::vector<std::string>{"clinic_id", "user_id"}));
  EXPECT_EQ(r->columns, (std::vector<std::string>{"a", "b"}));
}

TEST(parse_query_tree, refuses_bad_reserved_values) {
  std::vector<query_params> cases = {
      {{"limit", "-1"}},
      {{"limit", "ten"}},
      {{"limit", "+5"}},
      {{"limit", ""}},
      {{"limit", "99999999999999999999"}},
      {{"offset", "1.5"}},
      {{"limit", "1"}, {"limit", "2"}},
      {{"select", "*"}, {"select", "id"}},
      {{"on_conflict", "a,,b"}},
      {{"columns", ""}},
      {{"name", "ilike"}},
  };
  // Limits are plain digits that fit 64 bits: a sign is refused, and so is a twenty-digit number
  // above 9223372036854775807. A second `limit` or `select` is an error, whereas filters and `or`
  // may repeat. `name=ilike` fails as a filter with no value part.
  for (const auto& p : cases) {
    auto r = parse_query_tree(p);
    ASSERT_FALSE(r.ok()) << p.front().first << "=" << p.front().second;
    EXPECT_EQ(r.err().http_status, 400);
  }
}

}  // namespace
}  // namespace veltrano::rest
