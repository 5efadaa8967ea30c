#include "rest/sql_compiler.h"

#include <algorithm>
#include <optional>
#include <unordered_map>

#include "rest/json_text.h"

namespace veltrano::rest {
namespace {

// json_object takes at most 127 arguments; wider objects continue through json_insert.
constexpr std::size_t pairs_per_call = 60;

std::string quote_text(std::string_view s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') out.push_back('\'');
    out.push_back(c);
  }
  out.push_back('\'');
  return out;
}

void append_quoted_name(std::string& out, std::string_view name) {
  out.push_back('"');
  for (char c : name) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
}

// Room for a typical read's text, so that writing it seldom grows the string.
constexpr std::size_t typical_statement_size = 1024;

// A piece of a statement that follows from the catalog, the caller's scope and an alias alone
// (a table's row rule, the select list of plain columns, the default order).
struct fragment {
  std::string sql;
  std::vector<store::value> params;
  std::vector<read_cell> cells;
};

// Fragments made on this thread, by key: a caller's requests repeat the same rules and select
// lists, and making them is most of compiling a small read. Keys start with the scope's
// generation, so a scope read afresh (a change of rights) never meets another's fragments.
class fragment_memo {
 public:
  // The key of a fragment of scope `s`, or nullopt when the scope's content has no number.
  static std::optional<std::string> key(const rules::scope& s, char kind) {
    if (s.generation == 0) return std::nullopt;
    std::string k(1, kind);
    k.append(reinterpret_cast<const char*>(&s.generation), sizeof s.generation);
    return k;
  }

  // The fragment under `key`, made by make(fragment&) -> core::status on first use; an error
  // keeps nothing.
  template <class Make>
  static core::result<const fragment*> get(std::string&& key, Make&& make) {
    thread_local std::unordered_map<std::string, fragment> kept;
    if (auto it = kept.find(key); it != kept.end()) return &it->second;
    fragment f;
    if (auto st = make(f); !st.ok()) return std::move(st).err();
    if (kept.size() >= max_kept) kept.clear();
    return &kept.emplace(std::move(key), std::move(f)).first->second;
  }

 private:
  static constexpr std::size_t max_kept = 4096;
};

// Appends `text` and a separator no catalog name or alias holds.
void key_part(std::string& key, std::string_view text) {
  key.append(text).push_back('\x1f');
}

class builder {
 public:
  explicit builder(const rules::scope& s) : s_(s) { st_.sql.reserve(typical_statement_size); }

  std::string alias() { return "\"t" + std::to_string(next_alias_++) + "\""; }

  void add(std::string_view text) { st_.sql += text; }
  void bind(store::value v) {
    st_.sql.push_back('?');
    st_.params.push_back(std::move(v));
  }
  void column(std::string_view alias, std::string_view name) {
    st_.sql += alias;
    st_.sql.push_back('.');
    append_quoted_name(st_.sql, name);
  }

  core::status rule(const catalog::table& t, rules::operation op, std::string_view alias,
                    bool names_clinic) {
    const auto make = [&](fragment& f) -> core::status {
      auto p = rules::row_predicate(t, op, s_, alias, names_clinic);
      if (!p.ok()) return std::move(p).err();
      f.sql = std::move(p->sql);
      f.params = std::move(p->params);
      return core::ok_v;
    };
    if (auto key = fragment_memo::key(s_, 'r')) {
      key->push_back(static_cast<char>('0' + static_cast<int>(op)));
      key->push_back(names_clinic ? 'n' : '-');
      key_part(*key, t.name);
      key_part(*key, alias);
      auto f = fragment_memo::get(std::move(*key), make);
      if (!f.ok()) return std::move(f).err();
      append_rule(**f);
      return core::ok_v;
    }
    fragment f;
    if (auto st = make(f); !st.ok()) return st;
    append_rule(f);
    return core::ok_v;
  }

  // The JSON object of one row of `sel.table` read as `alias`.
  core::status object(const checked_select& sel, std::string_view alias) {
    const std::size_t start = st_.sql.size();
    st_.sql += "json_object(";
    std::size_t in_call = 0;
    bool first_call = true;
    for (const auto& out : sel.outputs) {
      if (in_call == pairs_per_call) {
        st_.sql += "), ";
        st_.sql.insert(start, "json_insert(");
        in_call = 0;
        first_call = false;
      } else if (in_call > 0) {
        st_.sql += ", ";
      }
      st_.sql += first_call ? quote_text(out.key) : quote_text("$.\"" + out.key + "\"");
      st_.sql += ", ";
      if (out.column) {
        cell(*sel.table, *out.column, alias, true);
      } else if (auto s = embed(*out.embed, alias, true); !s.ok()) {
        return s;
      }
      ++in_call;
    }
    st_.sql.push_back(')');
    return core::ok_v;
  }

  // The select list of a read: one column per output of `sel`, read as `alias`, and how the
  // reader writes each into the row's object. `embeds_per_read`: embeds answer their outer key.
  core::status cells(const checked_select& sel, std::string_view alias, std::vector<read_cell>& out,
                     bool embeds_per_read) {
    const bool plain = out.empty() && std::all_of(sel.outputs.begin(), sel.outputs.end(),
                                                  [](const auto& o) { return o.column; });
    auto key = plain ? fragment_memo::key(s_, 'c') : std::nullopt;
    if (!key) return write_cells(sel, alias, out, embeds_per_read);
    key_part(*key, sel.table->name);
    key_part(*key, alias);
    for (const auto& o : sel.outputs) {
      key_part(*key, o.column->name);
      key_part(*key, o.key);
    }
    auto f = fragment_memo::get(std::move(*key), [&](fragment& made) {
      builder b(s_);
      auto st = b.write_cells(sel, alias, made.cells, embeds_per_read);
      statement written = b.take();
      made.sql = std::move(written.sql);
      made.params = std::move(written.params);
      return st;
    });
    if (!f.ok()) return std::move(f).err();
    st_.sql += (*f)->sql;
    st_.params.insert(st_.params.end(), (*f)->params.begin(), (*f)->params.end());
    out = (*f)->cells;
    return core::ok_v;
  }

  core::status write_cells(const checked_select& sel, std::string_view alias,
                           std::vector<read_cell>& out, bool embeds_per_read) {
    out.reserve(out.size() + sel.outputs.size());
    for (const auto& o : sel.outputs) {
      if (!out.empty()) add(", ");
      read_cell rc;
      append_json_string(rc.key, o.key);
      rc.key.push_back(':');
      if (o.column) {
        rc.json = cell(*sel.table, *o.column, alias, false);
      } else if (embeds_per_read) {
        column(alias, o.embed->outer_column);
        rc.json = true;
        rc.embed = o.embed.get();
      } else if (auto s = embed(*o.embed, alias, false); !s.ok()) {
        return s;
      } else {
        rc.json = true;
      }
      out.push_back(std::move(rc));
    }
    if (out.empty()) add("NULL");
    return core::ok_v;
  }

  void filters(const std::vector<checked_filter>& fs,
               const std::vector<std::vector<checked_filter>>& groups, std::string_view alias) {
    for (const auto& f : fs) {
      add(" AND ");
      condition(f, alias);
    }
    for (const auto& g : groups) {
      add(" AND (");
      for (std::size_t i = 0; i < g.size(); ++i) {
        if (i > 0) add(" OR ");
        condition(g[i], alias);
      }
      add(")");
    }
  }

  // `always_limit` writes a LIMIT even for an unlimited read (LIMIT -1); `then_by` follows the
  // request's own order.
  core::status order_and_limit(const checked_query& q, std::string_view alias,
                               bool always_limit = false,
                               const std::vector<tie_term>& then_by = {}) {
    if (!q.order.empty()) {
      add(" ORDER BY ");
      for (std::size_t i = 0; i < q.order.size(); ++i) {
        if (i > 0) add(", ");
        column(alias, q.order[i].column->name);
        add(q.order[i].descending ? " DESC" : " ASC");
        add(q.order[i].nulls_first ? " NULLS FIRST" : " NULLS LAST");
      }
      for (const auto& t : then_by) {
        add(", ");
        if (t.column.empty()) {
          add(std::string(alias) + ".rowid");
        } else {
          column(alias, t.column);
        }
        if (!t.collation.empty()) add(" COLLATE " + quote_name(t.collation));
        // An index orders nulls as the smallest values.
        add(t.descending ? " DESC NULLS LAST" : " ASC NULLS FIRST");
      }
    } else {
      const auto make = [&](fragment& f) -> core::status {
        auto p = rules::default_order(*q.select.table, s_, alias);
        f.sql = std::move(p.sql);
        f.params = std::move(p.params);
        return core::ok_v;
      };
      fragment own;
      const fragment* f = &own;
      if (auto key = fragment_memo::key(s_, 'o')) {
        key_part(*key, q.select.table->name);
        key_part(*key, alias);
        auto kept = fragment_memo::get(std::move(*key), make);
        if (!kept.ok()) return std::move(kept).err();
        f = *kept;
      } else if (auto st = make(own); !st.ok()) {
        return st;
      }
      if (!f->sql.empty()) {
        add(" ORDER BY ");
        add(f->sql);
        st_.params.insert(st_.params.end(), f->params.begin(), f->params.end());
      }
    }
    if (q.limit || q.offset || always_limit) {
      add(" LIMIT ");
      bind(q.limit ? store::value(*q.limit) : store::value(std::int64_t{-1}));
      add(" OFFSET ");
      bind(std::int64_t{q.offset.value_or(0)});
    }
    return core::ok_v;
  }

  // `FROM` the table as `alias`, or only its rows among `candidates`, each once, read first
  // (CROSS JOIN keeps SQLite from scanning the table).
  void source(const catalog::table& t, std::string_view alias,
              const std::optional<candidate_rows>& candidates) {
    add(" FROM ");
    if (candidates) {
      const statement& rowids = candidates->rowids;
      add(candidates->occurrences ? "(SELECT DISTINCT \"c\" FROM (" + rowids.sql + "))"
                                  : "(" + rowids.sql + ")");
      add(" AS \"m\" CROSS JOIN ");
      st_.params.insert(st_.params.end(), rowids.params.begin(), rowids.params.end());
    }
    append_quoted_name(st_.sql, t.name);
    add(" AS ");
    add(alias);
    if (candidates) {
      add(" ON ");
      add(alias);
      add(".rowid = \"m\".\"c\"");
    }
  }

  // The rowids of the read's rows in its order, the table read as `alias`.
  core::status keys(const checked_query& q, std::string_view alias, const read_plan& plan) {
    const catalog::table& t = *q.select.table;
    add("SELECT " + std::string(alias) + ".rowid AS \"r\"");
    source(t, alias, plan.candidates);
    add(" WHERE ");
    if (auto st = rule(t, rules::operation::read, alias, q.names_clinic); !st.ok()) return st;
    filters(q.filters, q.or_groups, alias);
    return order_and_limit(q, alias, true, plan.then_by);
  }

  statement take() { return std::move(st_); }

 private:
  // Writes the expression of one column's answer value. Inside SQL's json_object
  // (`in_json`) booleans, JSON and exact reals carry SQLite's JSON subtype; for the reader
  // they come as JSON text instead. Answers true when the expression's text is JSON.
  bool cell(const catalog::table& t, const catalog::column& c, std::string_view alias,
            bool in_json) {
    if (auto p = rules::column_projection(t, c, s_, alias)) {
      add(p->sql);
      for (auto& v : p->params) st_.params.push_back(std::move(v));
      return false;
    }
    std::string ref;
    ref.reserve(alias.size() + c.name.size() + 3);
    ref.append(alias).push_back('.');
    append_quoted_name(ref, c.name);
    const std::string as_json = in_json ? "json(" : "(";
    switch (c.type) {
      case catalog::col_type::boolean:
        add(in_json ? "CASE " + ref + " WHEN 1 THEN json('true') WHEN 0 THEN json('false') END"
                    : "CASE " + ref + " WHEN 1 THEN 'true' WHEN 0 THEN 'false' END");
        return true;
      case catalog::col_type::json:
        add("json(" + ref + ")");
        return true;
      case catalog::col_type::numeric:
        // SQLite writes reals with 15 digits; a value that needs more gets 17 so it reads back
        // exactly.
        add("CASE typeof(" + ref + ") WHEN 'real' THEN " + as_json +
            "CASE WHEN CAST(printf('%!.15g', " + ref + ") AS REAL) = " + ref +
            " THEN printf('%!.15g', " + ref + ") ELSE printf('%!.17g', " + ref + ") END)" +
            (in_json ? "" : " WHEN 'text' THEN json_quote(" + ref + ")") + " ELSE " + ref + " END");
        return true;
      default:
        add(ref);
        return false;
    }
  }

  // The embedded rows of `e` as JSON text; `in_json` gives it SQLite's JSON subtype, for
  // json_object to take it as JSON.
  core::status embed(const checked_embed& e, std::string_view outer, bool in_json) {
    const catalog::table& t = *e.select.table;
    std::string inner = alias();
    add(in_json ? "json((SELECT " : "((SELECT ");
    if (e.to_many) add("json_group_array(json(j)) FROM (SELECT ");
    if (auto s = object(e.select, inner); !s.ok()) return s;
    if (e.to_many) add(" AS j");
    add(" FROM " + quote_name(t.name) + " AS " + inner + " WHERE ");
    column(inner, e.embedded_column);
    add(" = ");
    column(outer, e.outer_column);
    add(" AND ");
    if (auto s = rule(t, rules::operation::read, inner, true); !s.ok()) return s;
    if (e.to_many) {
      add(" ORDER BY " + inner + ".rowid)))");
    } else {
      add(" LIMIT 1))");
    }
    return core::ok_v;
  }

  void condition(const checked_filter& f, std::string_view alias) {
    if (f.negated) add("NOT (");
    auto compare = [&](std::string_view op) {
      column(alias, f.column->name);
      add(op);
      bind(f.values.front());
    };
    switch (f.op) {
      case filter_op::eq:
        compare(" = ");
        break;
      case filter_op::neq:
        compare(" <> ");
        break;
      case filter_op::gt:
        compare(" > ");
        break;
      case filter_op::gte:
        compare(" >= ");
        break;
      case filter_op::lt:
        compare(" < ");
        break;
      case filter_op::lte:
        compare(" <= ");
        break;
      case filter_op::like:
        compare(" GLOB ");
        break;
      case filter_op::ilike:
        compare(" LIKE ");
        add(" ESCAPE '\\'");
        break;
      case filter_op::in:
        if (f.values.empty()) {
          add("0");
          break;
        }
        column(alias, f.column->name);
        add(" IN (");
        for (std::size_t i = 0; i < f.values.size(); ++i) {
          if (i > 0) add(", ");
          bind(f.values[i]);
        }
        add(")");
        break;
      case filter_op::is:
        column(alias, f.column->name);
        add(f.is_value == "null" ? " IS NULL" : f.is_value == "true" ? " IS 1" : " IS 0");
        break;
    }
    if (f.negated) add(")");
  }

  void append_rule(const fragment& f) {
    st_.sql.push_back('(');
    st_.sql += f.sql;
    st_.sql.push_back(')');
    st_.params.insert(st_.params.end(), f.params.begin(), f.params.end());
  }

  const rules::scope& s_;
  statement st_;
  int next_alias_ = 0;
};

}  // namespace

std::string quote_name(std::string_view name) {
  std::string out;
  out.reserve(name.size() + 2);
  append_quoted_name(out, name);
  return out;
}

core::result<read_statement> compile_read(const checked_query& q, const rules::scope& s,
                                          const read_plan& plan) {
  builder b(s);
  const catalog::table& t = *q.select.table;
  std::string a = b.alias();
  // The rows are chosen and ordered by rowid first, and their cells read afterwards: a sort
  // then moves small keys instead of whole rows. The subquery's LIMIT keeps SQLite from
  // flattening it, so its order is the order the outer loop (CROSS JOIN) reads.
  read_statement out;
  b.add("SELECT ");
  if (auto st = b.cells(q.select, a, out.cells, plan.embeds_per_read); !st.ok()) {
    return std::move(st).err();
  }
  b.add(" FROM (");
  if (auto st = b.keys(q, a, plan); !st.ok()) return std::move(st).err();
  b.add(") AS \"k\" CROSS JOIN " + quote_name(t.name) + " AS " + a + " ON " + a +
        ".rowid = \"k\".\"r\"");
  static_cast<statement&>(out) = b.take();
  return out;
}

core::result<statement> compile_keys(const checked_query& q, const rules::scope& s,
                                     const read_plan& plan) {
  builder b(s);
  std::string a = b.alias();
  if (auto st = b.keys(q, a, plan); !st.ok()) return std::move(st).err();
  return b.take();
}

core::result<statement> compile_count(const checked_query& q, const rules::scope& s,
                                      const read_plan& plan) {
  builder b(s);
  const catalog::table& t = *q.select.table;
  std::string a = b.alias();
  b.add("SELECT count(*)");
  b.source(t, a, plan.candidates);
  b.add(" WHERE ");
  if (auto st = b.rule(t, rules::operation::read, a, q.names_clinic); !st.ok()) {
    return std::move(st).err();
  }
  b.filters(q.filters, q.or_groups, a);
  return b.take();
}

core::result<read_statement> compile_embed_lookup(const checked_embed& e, const rules::scope& s,
                                                  std::string keys) {
  builder b(s);
  const catalog::table& t = *e.select.table;
  std::string a = b.alias();
  read_statement out;
  b.add("SELECT \"k\".key, ");
  if (auto st = b.cells(e.select, a, out.cells, false); !st.ok()) return std::move(st).err();
  b.add(" FROM value_list(");
  b.bind(std::move(keys));
  b.add(") AS \"k\" CROSS JOIN " + quote_name(t.name) + " AS " + a + " ON ");
  b.column(a, e.embedded_column);
  b.add(" = \"k\".value WHERE ");
  if (auto st = b.rule(t, rules::operation::read, a, true); !st.ok()) return std::move(st).err();
  // A many-to-one key names at most one row (foreign keys reference unique columns); only the
  // arrays of one-to-many embeds need their order.
  if (e.to_many) b.add(" ORDER BY \"k\".key, " + a + ".rowid");
  static_cast<statement&>(out) = b.take();
  return out;
}

statement compile_candidate_count(const candidate_rows& candidates, std::int64_t most) {
  statement out{"SELECT count(*) FROM (" + candidates.rowids.sql + " LIMIT ?)",
                candidates.rowids.params};
  out.params.emplace_back(most);
  return out;
}

core::result<statement> compile_representation(const checked_select& sel, const rules::scope& s,
                                               std::string rowids) {
  builder b(s);
  const catalog::table& t = *sel.table;
  std::string a = b.alias();
  b.add("SELECT ");
  if (auto st = b.object(sel, a); !st.ok()) return std::move(st).err();
  b.add(" FROM json_each(");
  b.bind(std::move(rowids));
  b.add(") AS \"w\" JOIN " + quote_name(t.name) + " AS " + a + " ON " + a +
        ".rowid = \"w\".value WHERE ");
  if (auto st = b.rule(t, rules::operation::read, a, true); !st.ok()) return std::move(st).err();
  b.add(" ORDER BY \"w\".key");
  return b.take();
}

core::result<statement> compile_targets(const checked_query& q, const rules::scope& s,
                                        rules::operation op, std::optional<std::string> among) {
  builder b(s);
  const catalog::table& t = *q.select.table;
  std::string a = b.alias();
  b.add("SELECT " + a + ".rowid");
  for (const auto& c : t.columns) {
    b.add(", ");
    b.column(a, c.name);
  }
  b.add(" FROM ");
  if (among) {
    // The listed rows first, each looked up by its rowid: the filters then cost per listed row,
    // never a walk of the table.
    b.add("json_each(");
    b.bind(std::move(*among));
    b.add(") AS \"w\" CROSS JOIN ");
  }
  b.add(quote_name(t.name) + " AS " + a + " WHERE ");
  if (among) b.add(a + ".rowid = \"w\".value AND (");
  if (auto st = b.rule(t, op, a, q.names_clinic); !st.ok()) return std::move(st).err();
  if (among) {
    // The list holds what the filters, order, limit and offset chose, in their order.
    b.add(") ORDER BY \"w\".key");
    return b.take();
  }
  b.filters(q.filters, q.or_groups, a);
  if (!q.order.empty() || q.limit || q.offset) {
    if (auto st = b.order_and_limit(q, a); !st.ok()) return std::move(st).err();
  }
  return b.take();
}

statement compile_filter_check(const checked_query& q, const rules::scope& s, std::int64_t rowid) {
  builder b(s);
  const catalog::table& t = *q.select.table;
  std::string a = b.alias();
  b.add("SELECT 1 FROM " + quote_name(t.name) + " AS " + a + " WHERE " + a + ".rowid = ");
  b.bind(rowid);
  b.filters(q.filters, q.or_groups, a);
  return b.take();
}

core::result<statement> compile_rule_check(const catalog::table& t, const rules::scope& s,
                                           rules::operation op, std::int64_t rowid) {
  builder b(s);
  std::string a = b.alias();
  b.add("SELECT 1 FROM " + quote_name(t.name) + " AS " + a + " WHERE ");
  if (auto st = b.rule(t, op, a, true); !st.ok()) return std::move(st).err();
  b.add(" AND " + a + ".rowid = ");
  b.bind(rowid);
  return b.take();
}

}  // namespace veltrano::rest
