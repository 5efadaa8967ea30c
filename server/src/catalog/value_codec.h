#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

#include "catalog/catalog.h"
#include "core/result.h"
#include "store/value.h"

namespace veltrano::catalog {

// A client's JSON value for `col`, checked against its declared type and normalised for
// storage: uuid lower-case, integer and numeric from a number or its text, boolean as 0/1,
// json as its serialised text, date YYYY-MM-DD (a real day), time HH:MM[:SS[.fff]], timestamptz
// to UTC YYYY-MM-DDTHH:MM:SS.mmmZ. A bad value answers 22P02, null in a not-null column 23502.
core::result<store::value> encode_value(const column& col, const nlohmann::json& v);

// A filter value from the query string for `col` (always text there), normalised the same way.
core::result<store::value> encode_filter_value(const column& col, std::string_view text);

// A stored cell as the client reads it: booleans true/false, json parsed, numbers as numbers,
// everything else as text, NULL as null.
nlohmann::json decode_value(col_type type, const store::value& v);

// The schema's name for a type ("uuid", "timestamptz", ...) and back.
std::string_view type_name(col_type type);
bool parse_type_name(std::string_view name, col_type& out);

}  // namespace veltrano::catalog
