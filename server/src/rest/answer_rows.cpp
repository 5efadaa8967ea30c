/*
 * Builds a JSON answer in two passes, so that embedded rows cost one lookup per embed instead of
 * one per row. append_object writes each outer row and leaves a hole after an embed's key;
 * embed_holes records its offset and the number key_set gave the outer key. fetch then writes the
 * embedded rows into rows_, and fill splices them into the body. The order is fixed: all rows
 * appended, then fetch once, then fill.
 */
#include "rest/answer_rows.h"

#include <functional>
#include <utility>

#include "store/value_list.h"

namespace veltrano::rest {
namespace {

// One cell as a JSON value, written the way SQLite's json_object writes its arguments.
void append_cell(json_sink& out, const store::row_view::cell& c, bool json) {
  switch (c.type) {
    case store::row_view::kind::null:
      out.put("null");
      break;
    case store::row_view::kind::integer:
      out.put_integer(c.integer);
      break;
    case store::row_view::kind::real:
      out.put(store::real_as_json(c.real));
      break;
    case store::row_view::kind::text:
      // Text marked json goes out as it stands; quoting it would turn the value into a string.
      if (json) {
        out.put(c.text);
      } else {
        out.put_string(c.text);
      }
      break;
  }
}

// The outer key of an embed as the lookup's value_list holds it, written over `out`; false
// for null, which joins no row.
bool key_of(std::string& out, const store::row_view::cell& c) {
  out.clear();
  switch (c.type) {
    case store::row_view::kind::null:
      return false;
    case store::row_view::kind::integer:
      store::append_list_value(out, c.integer);
      return true;
    case store::row_view::kind::real:
      store::append_list_value(out, c.real);
      return true;
    case store::row_view::kind::text:
      store::append_list_value(out, c.text);
      return true;
  }
  return false;
}

}  // namespace

void append_object(json_sink& out, const store::row_view& row, const std::vector<read_cell>& cells,
                   int from, embed_holes* holes) {
  out.put('{');
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (i > 0) out.put(',');
    // The key is copied raw, so it must already carry its quotes and colon.
    out.put(cells[i].key);
    const store::row_view::cell c = row.at(from + static_cast<int>(i));
    // Without holes, as fetch calls this for embedded rows, an embed cell is written like a plain
    // one.
    if (cells[i].embed && holes) {
      holes->add(out.size(), i, c);
    } else {
      append_cell(out, c, cells[i].json);
    }
  }
  out.put('}');
}

std::size_t key_set::number(std::string_view key) {
  // Keeps the table at most half full, so the probe below always meets a free slot. With 64 slots,
  // the call made when 32 keys are held doubles it to 128; sizes stay powers of two, which the
  // mask needs.
  if (2 * (entries_.size() + 1) > table_.size()) rehash();
  const std::size_t hash = std::hash<std::string_view>{}(key);
  const std::size_t mask = table_.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    if (table_[i] == 0) {
      entries_.push_back({text_.size(), key.size(), hash});
      text_.append(key);
      table_[i] = static_cast<std::uint32_t>(entries_.size());
      return entries_.size() - 1;
    }
    const entry& e = entries_[table_[i] - 1];
    if (e.hash == hash && text(e) == key) return table_[i] - 1;
  }
}

std::string key_set::take_list() {
  entries_.clear();
  table_.clear();
  return std::exchange(text_, std::string());
}

void key_set::rehash() {
  std::vector<std::uint32_t> table(table_.empty() ? 64 : table_.size() * 2, 0);
  const std::size_t mask = table.size() - 1;
  for (std::size_t n = 0; n < entries_.size(); ++n) {
    std::size_t i = entries_[n].hash & mask;
    while (table[i] != 0) i = (i + 1) & mask;
    table[i] = static_cast<std::uint32_t>(n + 1);
  }
  table_ = std::move(table);
}

// Maps each cell to its slot: for cells plain, embed, plain, embed, slot_of_cell_ becomes none, 0,
// none, 1.
embed_holes::embed_holes(const std::vector<read_cell>& cells) {
  for (std::size_t i = 0; i < cells.size(); ++i) {
    slot_of_cell_.push_back(cells[i].embed ? slots_.size() : none);
    if (cells[i].embed) slots_.push_back({cells[i].embed, {}, {}});
  }
}

void embed_holes::add(std::size_t at, std::size_t cell, const store::row_view::cell& key) {
  slot& sl = slots_[slot_of_cell_[cell]];
  const std::size_t number = key_of(key_, key) ? sl.keys.number(key_) : none;
  holes_.push_back({at, slot_of_cell_[cell], number});
}

core::status embed_holes::fetch(store::connection& conn, const rules::scope& s) {
  for (auto& sl : slots_) {
    // Sized before take_list empties the key set; the key numbers in holes_ index answers from
    // here on.
    sl.answers.assign(sl.keys.size(), {});
    if (sl.keys.size() == 0) continue;
    auto st = compile_embed_lookup(*sl.embed, s, sl.keys.take_list());
    if (!st.ok()) return std::move(st).err();
    const bool to_many = sl.embed->to_many;
    // The rows of one key come together (the lookup orders a one-to-many embed by key), so
    // each key's rows are one run of rows_, their objects joined by commas.
    std::size_t open = none;
    // Column 0 is the key's number and the object's cells start at column 1. For a one-to-many
    // embed with 10-byte objects for keys 0, 0, 1, key 0 spans 21 bytes from 0, comma included,
    // and key 1 spans 10 from 21.
    auto done = conn.for_each_row(st->sql, st->params, [&](const store::row_view& row) {
      const auto k = static_cast<std::size_t>(row.integer(0));
      if (k >= sl.answers.size()) return core::status(core::internal("embed key out of range"));
      span& answer = sl.answers[k];
      if (to_many && k == open) {
        rows_.put(',');
      } else if (answer.size > 0) {
        // A span can describe only one unbroken run, so a key that returns after another is an
        // error. For a many-to-one embed the first row stands and later ones are skipped.
        if (to_many) return core::status(core::internal("embedded rows out of key order"));
        return core::status(core::ok_v);
      } else {
        answer.at = rows_.size();
        open = k;
      }
      append_object(rows_, row, st->cells, 1, nullptr);
      answer.size = rows_.size() - answer.at;
      return core::status(core::ok_v);
    });
    if (!done.ok()) return done;
  }
  return core::ok_v;
}

std::string_view embed_holes::answer(const hole& h) const {
  if (h.key == none) return {};
  const span& sp = slots_[h.slot].answers[h.key];
  return rows_.view().substr(sp.at, sp.size);
}

void embed_holes::fill(std::string_view body, std::string& out) const {
  std::size_t size = body.size();
  // The 4 covers either the word null or the two brackets.
  for (const auto& h : holes_) size += answer(h).size() + 4;
  out.clear();
  out.reserve(size);
  std::size_t from = 0;
  // Holes must be in ascending offset order, as appending rows leaves them. A null key and a key
  // without rows both give empty text here, hence [] or null.
  for (const auto& h : holes_) {
    out.append(body.substr(from, h.at - from));
    const std::string_view rows = answer(h);
    if (slots_[h.slot].embed->to_many) {
      out.push_back('[');
      out.append(rows);
      out.push_back(']');
    } else {
      out.append(rows.empty() ? std::string_view("null") : rows);
    }
    from = h.at;
  }
  out.append(body.substr(from));
}

}  // namespace veltrano::rest
