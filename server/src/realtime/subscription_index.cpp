/*
 * Files subscription entries in buckets keyed by table, clinic and event, so that a change is
 * compared only with entries that could want it. Adding works out the clinics an entry belongs
 * under and records every place it was put; removing an owner walks that record instead of the
 * whole index. Lookups return pointers into the buckets, good only until the next add or remove.
 * No bucket is left empty, and the test for whether a table is watched relies on that.
 */
#include "realtime/subscription_index.h"

#include <algorithm>
#include <tuple>

#include "catalog/value_codec.h"
#include "rules/clinic_reach.h"

namespace veltrano::realtime {

namespace {

using catalog::rule_kind;

// Parents of parents at most: the rules go no deeper.
constexpr int max_parent_depth = 8;

bool filed_by_clinic(const catalog::table& t) {
  return t.rule.kind == rule_kind::clinic || t.rule.kind == rule_kind::root_clinic ||
         t.rule.kind == rule_kind::service;
}

// The row's value of a filter's column as the filter holds its value, or monostate when it
// has none (or one the column does not store): such a row meets no eq filter.
store::value value_of(const catalog::column& col, const nlohmann::json& row) {
  const auto it = row.find(col.name);
  if (it == row.end() || it->is_null()) return std::monostate{};
  auto v = catalog::encode_value(col, *it);
  // A value the column cannot encode is treated like a missing one, so the row simply meets no
  // filter instead of raising an error.
  return v ? std::move(v).value() : store::value{std::monostate{}};
}

// The events in the order the index files them.
constexpr std::string_view events[] = {"INSERT", "UPDATE", "DELETE"};

int event_index(std::string_view event) {
  for (int i = 0; i < 3; ++i)
    if (events[i] == event) return i;
  // No bucket is filed under -1, so looking up an unknown event finds nothing.
  return -1;
}

}  // namespace

const catalog::table* filing_table(const catalog::catalog& schema, const catalog::table& t) {
  const catalog::table* at = &t;
  // Looks at the table itself and up to eight parents. The bound also ends the walk if parents
  // form a loop, and an unknown parent makes the pointer null and stops it.
  for (int depth = 0; at && depth <= max_parent_depth; ++depth) {
    if (filed_by_clinic(*at)) return at;
    if (at->rule.kind != rule_kind::via) return nullptr;
    at = schema.find(at->rule.parent_table);
  }
  return nullptr;
}

// Puts a copy of the entry in one bucket for each event it wants and notes each place under the
// owner, so an entry for two events and three clinics, filed by three calls, leaves six locations.
void subscription_index::file(const entry& e, const std::string& clinic) {
  auto& where = filed_[e.owner];
  const auto& filter = e.change->filter;
  for (int event = 0; event < 3; ++event) {
    if (!e.change->wants(events[event])) continue;
    bucket_key key{e.change->table, clinic, event};
    auto& b = buckets_[key];
    // When the filter names the clinic, the bucket's own key already stands for its value, so
    // there is nothing further to compare.
    if (!filter || e.change->names_clinic) {
      b.any.push_back(e);
      where.push_back({std::move(key), nullptr, {}, false});
    } else if (const auto* text = std::get_if<std::string>(&filter->value)) {
      b.by_text[filter->column][*text].push_back(e);
      where.push_back({std::move(key), filter->column, *text, false});
    } else {
      b.other.push_back(e);
      where.push_back({std::move(key), nullptr, {}, true});
    }
  }
}

// Appends to whatever the owner has already filed. An owner whose subscriptions changed must be
// removed first, or its old entries stay beside the new ones.
void subscription_index::add(std::uint64_t owner, const std::vector<subscription>& subs,
                             const scope_of& scopes) {
  for (std::uint32_t i = 0; i < subs.size(); ++i) {
    const subscription& sub = subs[i];
    const rules::scope* s = scopes(sub.claims);
    if (!s) continue;
    for (std::uint32_t j = 0; j < sub.changes.size(); ++j) {
      const change_request& request = sub.changes[j];
      const entry e{owner, i, j, &sub, &request, s};
      const catalog::table* filed = filing_table(schema_, *request.table);
      if (!filed) {
        file(e, "");
      } else if (request.names_clinic) {
        // Its reach was checked when it subscribed, and again with every new token.
        if (const auto* clinic = std::get_if<std::string>(&request.filter->value)) file(e, *clinic);
      } else {
        for (const auto& clinic :
             rules::reachable_clinics(*filed, rules::operation::read, *s, false))
          file(e, clinic);
      }
    }
  }
}

void subscription_index::remove(std::uint64_t owner) {
  const auto it = filed_.find(owner);
  if (it == filed_.end()) return;
  const auto mine = [owner](const entry& e) { return e.owner == owner; };
  // One pass erases all of the owner's entries from a list, so a later location may find its list,
  // column or bucket already gone. With two entries in the same bucket, the first location clears
  // both and the second has nothing to do; hence the checks on each lookup.
  for (const location& at : it->second) {
    const auto b = buckets_.find(at.key);
    if (b == buckets_.end()) continue;
    if (at.column) {
      auto column = b->second.by_text.find(at.column);
      if (column != b->second.by_text.end()) {
        if (auto value = column->second.find(at.text); value != column->second.end()) {
          std::erase_if(value->second, mine);
          if (value->second.empty()) column->second.erase(value);
        }
        if (column->second.empty()) b->second.by_text.erase(column);
      }
    } else {
      std::erase_if(at.other ? b->second.other : b->second.any, mine);
    }
    if (b->second.any.empty() && b->second.by_text.empty() && b->second.other.empty())
      buckets_.erase(b);
  }
  filed_.erase(it);
}

std::set<std::uint64_t> subscription_index::owners(const catalog::table& t,
                                                   const std::string* clinic) const {
  std::set<std::uint64_t> out;
  const auto add = [&](const std::vector<entry>& entries) {
    for (const entry& e : entries) out.insert(e.owner);
  };
  // Keys sort by table, then clinic, then event, and the empty string and 0 sort lowest. The walk
  // therefore starts at the first bucket wanted and stops once the table, or the given clinic,
  // changes.
  for (auto b = buckets_.lower_bound(bucket_key{&t, clinic ? *clinic : "", 0});
       b != buckets_.end() && std::get<0>(b->first) == &t &&
       (!clinic || std::get<1>(b->first) == *clinic);
       ++b) {
    add(b->second.any);
    add(b->second.other);
    for (const auto& [column, values] : b->second.by_text)
      for (const auto& [value, entries] : values) add(entries);
  }
  return out;
}

bool subscription_index::watches(const catalog::table& t) const {
  const auto it = buckets_.lower_bound(bucket_key{&t, "", 0});
  return it != buckets_.end() && std::get<0>(it->first) == &t;
}

void subscription_index::candidates(const catalog::table& t, std::string_view event,
                                    const std::string& clinic, const nlohmann::json& row,
                                    std::vector<const entry*>& out) const {
  const auto b = buckets_.find(bucket_key{&t, clinic, event_index(event)});
  if (b == buckets_.end()) return;
  // The caller's vector may already hold entries; only those appended from here on are sorted.
  const std::size_t first = out.size();
  for (const entry& e : b->second.any) out.push_back(&e);
  for (const auto& [column, values] : b->second.by_text) {
    // The row's value is encoded once per filtered column, however many entries filter on it, and
    // then finds its matches by hash.
    const store::value v = value_of(*column, row);
    const auto* text = std::get_if<std::string>(&v);
    if (!text) continue;
    if (auto hit = values.find(*text); hit != values.end())
      for (const entry& e : hit->second) out.push_back(&e);
  }
  for (const entry& e : b->second.other) {
    const store::value v = value_of(*e.change->filter->column, row);
    if (std::holds_alternative<std::monostate>(v)) continue;
    // Values of one kind compare here; an integer and a real are left to the row check.
    if (v.index() == e.change->filter->value.index() && v != e.change->filter->value) continue;
    out.push_back(&e);
  }
  std::sort(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(),
            [](const entry* a, const entry* b) {
              return std::tie(a->owner, a->sub, a->request) <
                     std::tie(b->owner, b->sub, b->request);
            });
}

}  // namespace veltrano::realtime
