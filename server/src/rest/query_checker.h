#pragma once

#include <string_view>

#include "catalog/catalog.h"
#include "core/result.h"
#include "rest/checked_query.h"
#include "rest/query_tree.h"

namespace veltrano::rest {

// The protocol's errors for unknown names; the client reads the column name from the message.
core::error undefined_table(std::string_view table);
core::error undefined_column(const catalog::table& t, std::string_view column);

// The table a request names; internal tables are not reachable and read as undefined (42P01).
core::result<const catalog::table*> find_table(const catalog::catalog& schema,
                                               std::string_view name);

// Checks every name of `tree` against the catalog with `t` as the request's table: columns
// (42703), embedded tables found through one foreign key in either direction (42P01 when
// unknown or internal, PGRST200 without a key, PGRST201 with several), secret columns in
// filters and order (42501). Encodes filter values for their columns (22P02 when they do not
// fit) and turns like/ilike patterns into SQL ones (`*` the only wildcard).
core::result<checked_query> check_query(const catalog::catalog& schema, const catalog::table& t,
                                        const query_tree& tree);

// `*` wildcards to a pattern for `LIKE ... ESCAPE '\'` (ilike) and for GLOB (like): every
// other character matches itself. A backslash before `*` or `\` makes that character literal
// (`\*`, `\\`); any other backslash is itself.
std::string like_pattern(std::string_view text);
std::string glob_pattern(std::string_view text);

}  // namespace veltrano::rest
