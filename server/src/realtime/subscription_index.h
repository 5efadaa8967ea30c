#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "catalog/catalog.h"
#include "realtime/subscriber.h"
#include "rules/scope.h"

namespace veltrano::realtime {

// The table whose clinic column files the rows of `t`: `t` itself when it is filed by clinic,
// the first such of its parents when its rows are filed through them, null when its rows are
// not filed by clinic.
const catalog::table* filing_table(const catalog::catalog& schema, const catalog::table& t);

// Which subscriptions a change may be for, found without a row check. Each change entry of
// each subscription is filed under its table, each event it asks for and every clinic whose
// rows its user may read there (a table filed through a parent: the parent's), and one with an
// eq filter on text under that value too. A change looks up only its event and its row's
// clinic and, of that, the entries whose filter its row meets: an entry for other events is
// never looked at, a user of no clinic files nothing, and a filter that cannot match the row
// costs one lookup. Rows of a table not filed by clinic go under the clinic "".
// The dispatcher's own: not thread-safe.
class subscription_index {
 public:
  struct entry {
    std::uint64_t owner;    // the connection, as the caller numbers them
    std::uint32_t sub;      // the subscription's place among the owner's
    std::uint32_t request;  // the change entry's place in the subscription
    const realtime::subscription* held;
    const change_request* change;
    const rules::scope* scope;  // the scope it was filed for
  };
  // The scope of a subscription's user, null when it could not be resolved (filed nowhere).
  using scope_of = std::function<const rules::scope*(const auth::claims&)>;

  explicit subscription_index(const catalog::catalog& schema) : schema_(schema) {}

  // Files the owner's subscriptions, which (and the scopes) must stay alive until it is
  // removed.
  void add(std::uint64_t owner, const std::vector<subscription>& subs, const scope_of& scopes);
  void remove(std::uint64_t owner);
  // The owners of entries for changes of `t` filed under `clinic`, or under any clinic when
  // it is null.
  std::set<std::uint64_t> owners(const catalog::table& t, const std::string* clinic) const;
  // Whether any entry is filed for changes of `t`.
  bool watches(const catalog::table& t) const;
  // Appends the entries that want an `event` change of `t` whose row (the old row of a delete)
  // is `row`, filed under `clinic`, and may see it: in owner, subscription and entry order.
  void candidates(const catalog::table& t, std::string_view event, const std::string& clinic,
                  const nlohmann::json& row, std::vector<const entry*>& out) const;

 private:
  struct bucket {
    std::vector<entry> any;  // no filter, or the filter names the clinic
    // Filters on text, by column and value: a row meets only those of its own values.
    std::map<const catalog::column*, std::unordered_map<std::string, std::vector<entry>>> by_text;
    std::vector<entry> other;  // filters on numbers, compared with the row's value
  };
  // Table, clinic and event (INSERT, UPDATE, DELETE as 0, 1, 2).
  using bucket_key = std::tuple<const catalog::table*, std::string, int>;
  // Where one entry of an owner went: its bucket and, for a text filter, column and value.
  struct location {
    bucket_key key;
    const catalog::column* column;
    std::string text;
    bool other;
  };

  void file(const entry& e, const std::string& clinic);

  const catalog::catalog& schema_;
  std::map<bucket_key, bucket> buckets_;
  std::unordered_map<std::uint64_t, std::vector<location>> filed_;
};

}  // namespace veltrano::realtime
