/*
 * Turns a parsed query tree into a checked one, with names resolved to catalog columns and filter
 * values encoded for them. check_query drives the work: check_select walks the selected items and
 * calls itself for embedded tables, then filters, or groups, order, conflict columns and written
 * columns are resolved in turn. The first error ends the check and is returned. The result holds
 * pointers into the catalog, so the catalog must outlive it.
 */
#include "rest/query_checker.h"

#include <algorithm>

#include "catalog/value_codec.h"
#include "rules/row_rules.h"

namespace veltrano::rest {
namespace {

// ASCII letters, digits and underscore by explicit ranges, so the locale has no say; empty text is
// refused.
bool plain_name(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  });
}

core::result<const catalog::column*> find_column(const catalog::table& t, std::string_view name) {
  if (const catalog::column* c = t.find(name)) return c;
  return undefined_column(t, name);
}

// Whether `columns`, in any order, are exactly one of the table's unique keys.
bool is_unique_key(const catalog::table& t, const std::vector<const catalog::column*>& columns) {
  return std::any_of(t.unique_keys.begin(), t.unique_keys.end(), [&](const auto& key) {
    // Equal sizes plus every key name found rules out repeats: against a key (a, b), the columns
    // `a, a` match in size but b is not found.
    return key.size() == columns.size() &&
           std::all_of(key.begin(), key.end(), [&](const std::string& name) {
             return std::any_of(columns.begin(), columns.end(),
                                [&](const catalog::column* c) { return c->name == name; });
           });
  });
}

// Filters and order may not touch secret columns.
core::result<const catalog::column*> find_filterable(const catalog::table& t,
                                                     std::string_view name) {
  auto c = find_column(t, name);
  if (!c.ok()) return c;
  if (!rules::column_filterable(t, **c)) {
    core::error e = core::forbidden("Column \"" + std::string(name) + "\" of relation \"" + t.name +
                                    "\" cannot be filtered or ordered on.");
    return e;
  }
  return c;
}

core::result<checked_filter> check_filter(const catalog::table& t, const filter& f) {
  auto col = find_filterable(t, f.column);
  if (!col.ok()) return std::move(col).err();
  checked_filter out;
  out.column = *col;
  out.op = f.op;
  out.negated = f.negated;
  switch (f.op) {
    case filter_op::in:
      out.values.reserve(f.values.size());
      // One value that does not fit refuses the whole list; an empty list passes and leaves
      // `values` empty.
      for (const auto& v : f.values) {
        auto enc = catalog::encode_filter_value(**col, v);
        if (!enc.ok()) return std::move(enc).err();
        out.values.push_back(std::move(enc).value());
      }
      break;
    case filter_op::is:
      // `is.null` works on a column of any type, while `is.true` on a text column, say, is refused
      // here.
      if (f.value != "null" && (*col)->type != catalog::col_type::boolean) {
        return core::bad_request(
            "is." + f.value + " applies only to boolean columns; \"" + f.column + "\" is not one",
            "22P02");
      }
      out.is_value = f.value;
      break;
    // The pattern text does not go through encode_filter_value, since a pattern such as `20*` need
    // not be a valid value of the column.
    case filter_op::like:
      out.values.emplace_back(glob_pattern(f.value));
      break;
    case filter_op::ilike:
      out.values.emplace_back(like_pattern(f.value));
      break;
    default: {
      auto enc = catalog::encode_filter_value(**col, f.value);
      if (!enc.ok()) return std::move(enc).err();
      out.values.push_back(std::move(enc).value());
    }
  }
  return out;
}

// The single foreign key joining `outer` and `target`, in either direction.
core::result<checked_embed> find_relation(const catalog::table& outer,
                                          const catalog::table& target) {
  // Both directions are collected before deciding, so two foreign keys from `outer` to `target`,
  // or one each way, count as ambiguous and are not settled by order.
  std::vector<checked_embed> found;
  for (const auto& fk : outer.fks) {
    if (fk.ref_table == target.name) {
      checked_embed e;
      e.to_many = false;
      e.outer_column = fk.column;
      e.embedded_column = fk.ref_column;
      found.push_back(std::move(e));
    }
  }
  for (const auto& in : outer.referenced_by) {
    if (in.table == target.name) {
      // The key sits in `target`, so many of its rows may refer to one outer row; the two columns
      // swap roles.
      checked_embed e;
      e.to_many = true;
      e.outer_column = in.fk.ref_column;
      e.embedded_column = in.fk.column;
      found.push_back(std::move(e));
    }
  }
  if (found.empty()) {
    return core::bad_request(
        "Could not find a relationship between \"" + outer.name + "\" and \"" + target.name + "\"",
        "PGRST200");
  }
  if (found.size() > 1) {
    core::error e{300, "PGRST201",
                  "Could not embed because more than one relationship was found for \"" +
                      outer.name + "\" and \"" + target.name + "\""};
    return e;
  }
  return std::move(found.front());
}

// Fills `out` in the order of the items, and calls itself for an embed with the target as the new
// table. On an error `out` may be partly filled, and check_query drops it.
core::status check_select(const catalog::catalog& schema, const catalog::table& t,
                          const std::vector<select_item>& items, checked_select& out) {
  out.table = &t;
  auto has_key = [&](std::string_view key) {
    return std::any_of(out.outputs.begin(), out.outputs.end(),
                       [&](const checked_output& o) { return o.key == key; });
  };
  auto add_column = [&](const catalog::column& c) {
    // A repeated column is skipped without an error, so `name,*` gives name first and then the
    // others once each.
    if (has_key(c.name)) return;
    checked_output o;
    o.key = c.name;
    o.column = &c;
    out.outputs.push_back(std::move(o));
  };
  // No items means all columns, the same as `*`.
  if (items.empty()) {
    for (const auto& c : t.columns) add_column(c);
    return core::ok_v;
  }
  for (const auto& item : items) {
    switch (item.k) {
      case select_item::kind::star:
        for (const auto& c : t.columns) add_column(c);
        break;
      case select_item::kind::column: {
        auto c = find_column(t, item.name);
        if (!c.ok()) return std::move(c).err();
        add_column(**c);
        break;
      }
      case select_item::kind::embed: {
        if (!item.alias.empty() && !plain_name(item.alias)) {
          return core::bad_request("An alias may hold only letters, digits and \"_\": \"" +
                                   item.alias + "\"");
        }
        auto target = find_table(schema, item.name);
        if (!target.ok()) return std::move(target).err();
        auto rel = find_relation(t, **target);
        if (!rel.ok()) return std::move(rel).err();
        auto embed = std::make_unique<checked_embed>(std::move(rel).value());
        if (auto s = check_select(schema, **target, item.children, embed->select); !s.ok()) {
          return s;
        }
        std::string key = item.alias.empty() ? item.name : item.alias;
        // Unlike a repeated column, an embed whose key is taken is refused: its content may differ
        // from what holds the key, so it cannot just be skipped.
        if (has_key(key)) return core::bad_request("\"" + key + "\" is selected more than once");
        checked_output o;
        o.key = std::move(key);
        o.embed = std::move(embed);
        out.outputs.push_back(std::move(o));
        break;
      }
    }
  }
  return core::ok_v;
}

// The clinic column of tables filed by clinic, whose explicit filter lifts the narrowing.
bool names_clinic(const catalog::table& t, const std::vector<checked_filter>& filters) {
  using catalog::rule_kind;
  // For other rule kinds the rule's column is not looked at.
  if (t.rule.kind != rule_kind::clinic && t.rule.kind != rule_kind::root_clinic &&
      t.rule.kind != rule_kind::service) {
    return false;
  }
  return std::any_of(filters.begin(), filters.end(), [&](const checked_filter& f) {
    // The filter must pin the clinic: `eq` or `in` does, but `not.eq` or `gt` names none. Filters
    // inside or groups do not count, as check_query passes just `q.filters`.
    return !f.negated && (f.op == filter_op::eq || f.op == filter_op::in) &&
           f.column->name == t.rule.column;
  });
}

}  // namespace

core::error undefined_table(std::string_view table) {
  return {404, "42P01", "relation \"public." + std::string(table) + "\" does not exist"};
}

core::error undefined_column(const catalog::table& t, std::string_view column) {
  return {400, "42703",
          "column \"" + std::string(column) + "\" of relation \"" + t.name + "\" does not exist"};
}

core::result<const catalog::table*> find_table(const catalog::catalog& schema,
                                               std::string_view name) {
  const catalog::table* t = schema.find(name);
  if (!t || t->rule.kind == catalog::rule_kind::internal) return undefined_table(name);
  return t;
}

core::result<checked_query> check_query(const catalog::catalog& schema, const catalog::table& t,
                                        const query_tree& tree) {
  checked_query q;
  if (auto s = check_select(schema, t, tree.select, q.select); !s.ok()) return std::move(s).err();
  for (const auto& f : tree.filters) {
    auto c = check_filter(t, f);
    if (!c.ok()) return std::move(c).err();
    q.filters.push_back(std::move(c).value());
  }
  for (const auto& group : tree.or_groups) {
    std::vector<checked_filter> terms;
    for (const auto& f : group) {
      auto c = check_filter(t, f);
      if (!c.ok()) return std::move(c).err();
      terms.push_back(std::move(c).value());
    }
    q.or_groups.push_back(std::move(terms));
  }
  for (const auto& o : tree.order) {
    auto c = find_filterable(t, o.column);
    if (!c.ok()) return std::move(c).err();
    // Without an explicit choice, nulls come first when descending and last when ascending, as in
    // PostgreSQL.
    q.order.push_back({*c, o.descending, o.nulls_first.value_or(o.descending)});
  }
  for (const auto& name : tree.on_conflict) {
    auto c = find_column(t, name);
    if (!c.ok()) return std::move(c).err();
    q.on_conflict.push_back(*c);
  }
  // An absent on_conflict is left alone; the key test applies once at least one column is named.
  if (!q.on_conflict.empty() && !is_unique_key(t, q.on_conflict)) {
    // On other columns the row an upsert finds would be any of several.
    return core::bad_request(
        "on_conflict must name exactly the columns of one of the table's unique keys.", "42P10");
  }
  for (const auto& name : tree.columns) {
    auto c = find_column(t, name);
    if (!c.ok()) return std::move(c).err();
    q.columns.push_back(*c);
  }
  q.limit = tree.limit;
  q.offset = tree.offset;
  q.names_clinic = names_clinic(t, q.filters);
  return q;
}

std::string like_pattern(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 4);
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // The star is tested before a backslash is undone, so a `*` that came from `\*` stays a
    // literal star.
    if (c == '*') {
      out.push_back('%');
      continue;
    }
    if (c == '\\' && i + 1 < text.size() && (text[i + 1] == '*' || text[i + 1] == '\\'))
      c = text[++i];
    // `%`, `_` and the escape character itself get a backslash: `50%*` becomes `50\%%`, which
    // matches text starting with `50%`.
    if (c == '%' || c == '_' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

std::string glob_pattern(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 4);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // GLOB has no escape character, so literals go into one-character sets: `a\*?` becomes
    // `a[*][?]`. An unescaped `*` falls through to the last branch and stays the wildcard.
    if (c == '\\' && i + 1 < text.size() && (text[i + 1] == '*' || text[i + 1] == '\\')) {
      out += text[++i] == '*' ? "[*]" : "\\";
    } else if (c == '?') {
      out += "[?]";
    } else if (c == '[') {
      out += "[[]";
    } else {
      // A `]` needs no brackets of its own, as it is special just inside a set that `[` has
      // opened.
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace veltrano::rest
