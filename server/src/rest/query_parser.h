#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/result.h"
#include "rest/query_tree.h"

namespace veltrano::rest {

using query_params = std::vector<std::pair<std::string, std::string>>;

// Turns the decoded query parameters of a table request into a query tree. The reserved
// names are select, order, limit, offset, or, on_conflict and columns; every other parameter
// is a filter `col=op.value`. Only the syntax is checked here; a malformed part answers 400
// with code PGRST100 and a message naming it.
// A query with more filters, `or` parts, `in` values and embeds than this in all is refused
// (400): each one grows the compiled statement.
core::result<query_tree> parse_query_tree(const query_params& params);

inline constexpr std::size_t max_query_terms = 200;
// The filters, `or` parts, `in` values and embeds of a parsed query, counted together.
std::size_t query_terms(const query_tree& tree);

// The parts, exposed for testing and for the fuzz target.
core::result<std::vector<select_item>> parse_select(std::string_view text);
core::result<filter> parse_filter(std::string column, std::string_view text);
core::result<std::vector<filter>> parse_or(std::string_view text);
core::result<std::vector<order_term>> parse_order(std::string_view text);

}  // namespace veltrano::rest
