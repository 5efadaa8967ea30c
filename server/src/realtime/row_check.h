#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "catalog/catalog.h"
#include "core/result.h"
#include "realtime/change_request.h"
#include "rules/scope.h"
#include "store/connection.h"
#include "store/value.h"

namespace veltrano::realtime {

// A value as every change frame writes it: compact, invalid UTF-8 replaced.
std::string frame_text(const nlohmann::json& v);

// Checks changed rows (given as stored, decoded to JSON) against the tables' read rules and the
// subscriptions' filters without reading the tables: a row may already be gone. A row that may
// be seen comes back as the text of its JSON object, members sorted by name as nlohmann::json
// writes an object, written straight from the statement's cells: a change frame embeds it as
// it is, with no object of the row built and copied on the way. One checker
// serves one batch of changes under one snapshot; each statement's text, which depends only on
// the table, the scope and the request, is built once for the batch and reused for every change.
// The scopes passed must outlive the checker.
class row_checker {
 public:
  explicit row_checker(store::connection& conn) : conn_(conn) {}

  // The row with its columns masked as table reads mask them, or nullopt when the subscriber
  // may not read it.
  core::result<std::optional<std::string>> visible_row(const change_request& request,
                                                       const rules::scope& s,
                                                       const nlohmann::json& row);

  // The row masked for this scope, with no rule check (the old row of an update).
  core::result<std::string> masked_row(const catalog::table& t, const rules::scope& s,
                                       const nlohmann::json& row);

  // The clinic that files a row of `t`, which is filed through its parent `filed` (see
  // filing_table): looked up parent by parent, once per change whoever subscribed. nullopt
  // when a parent is gone, and then no one may read the row.
  core::result<std::optional<std::string>> parent_clinic(const catalog::catalog& schema,
                                                         const catalog::table& t,
                                                         const catalog::table& filed,
                                                         const nlohmann::json& row);

 private:
  // A statement over one row's values: they are bound between `before` and `after`.
  struct statement {
    std::string sql;
    std::vector<store::value> before;
    std::vector<store::value> after;
  };
  // A column of the row's object text: its place among the statement's cells, and its name as
  // the member's key (`"name":`), in the order of the names.
  struct member {
    std::size_t cell;
    std::string key;
  };
  // Table, scope, whether the request names the clinic, its filter column, and whether the
  // read rule applies at all (false for masking alone).
  using key =
      std::tuple<const catalog::table*, const rules::scope*, bool, const catalog::column*, bool>;

  core::result<const statement*> statement_for(const catalog::table& t, const rules::scope& s,
                                               const change_request* request);
  core::result<std::optional<std::string>> run(const statement& st, const catalog::table& t,
                                               const nlohmann::json& row,
                                               const store::value* filter_value);
  const std::vector<member>& members_of(const catalog::table& t);

  store::connection& conn_;
  std::map<key, statement> statements_;
  std::map<const catalog::table*, std::vector<member>> members_;
};

}  // namespace veltrano::realtime
