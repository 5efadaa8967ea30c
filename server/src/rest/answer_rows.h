#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "rest/json_text.h"
#include "rest/sql_compiler.h"
#include "rules/scope.h"
#include "store/connection.h"

namespace veltrano::rest {

class embed_holes;

// Writes the JSON object of `row` from `cells`, the first read from column `from`, each value
// as SQLite's json_object writes it. An embed cell is written as its key alone, and `holes`
// told where its rows go.
void append_object(json_sink& out, const store::row_view& row, const std::vector<read_cell>& cells,
                   int from, embed_holes* holes);

// The distinct keys met, numbered by first appearance, with the list that holds them.
class key_set {
 public:
  // The number of `key` (one value of a store::value_list); a key not met before takes the
  // next.
  std::size_t number(std::string_view key);
  std::size_t size() const { return entries_.size(); }
  // The value_list of the keys in the order of their numbers; the set is empty afterwards.
  std::string take_list();

 private:
  struct entry {
    std::size_t at;  // into text_
    std::size_t size;
    std::size_t hash;
  };
  std::string_view text(const entry& e) const {
    return std::string_view(text_).substr(e.at, e.size);
  }
  void rehash();

  std::vector<entry> entries_;
  std::vector<std::uint32_t> table_;  // 0 free, else an index into entries_ plus one
  std::string text_;                  // every key, one after another: the list
};

// The embeds of one read, looked up once for all its rows: the distinct outer keys met per
// embed, and where each row's embedded rows go in the answer.
class embed_holes {
 public:
  explicit embed_holes(const std::vector<read_cell>& cells);

  bool empty() const { return slots_.empty(); }

  // Marks the spot `at` of the answer for embed cell `cell`, whose outer key is `key`.
  void add(std::size_t at, std::size_t cell, const store::row_view::cell& key);

  // Looks up every embed's rows, one statement per embed.
  core::status fetch(store::connection& conn, const rules::scope& s);

  // `body` with every hole filled, written over `out`.
  void fill(std::string_view body, std::string& out) const;

 private:
  static constexpr std::size_t none = static_cast<std::size_t>(-1);

  struct span {
    std::size_t at = 0;
    std::size_t size = 0;  // 0: no row
  };
  struct slot {
    const checked_embed* embed;
    key_set keys;
    std::vector<span> answers;  // per key, in rows_
  };
  struct hole {
    std::size_t at;
    std::size_t slot;
    std::size_t key;
  };

  std::string_view answer(const hole& h) const;

  std::vector<std::size_t> slot_of_cell_;
  std::vector<slot> slots_;
  std::vector<hole> holes_;
  json_sink rows_;   // every embedded row's object
  std::string key_;  // the key being marked
};

}  // namespace veltrano::rest
