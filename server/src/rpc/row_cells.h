#pragma once

#include <nlohmann/json.hpp>
#include <type_traits>
#include <utility>
#include <variant>

#include "store/row_view.h"
#include "store/value.h"

namespace veltrano::rpc {

// A read procedure's cell, as the store's value and as it goes into an answer's JSON (NULL as
// null, numbers and text as they are stored).
inline store::value value_of(const store::row_view& row, int i) {
  const auto c = row.at(i);
  switch (c.type) {
    case store::row_view::kind::integer:
      return c.integer;
    case store::row_view::kind::real:
      return c.real;
    case store::row_view::kind::text:
      return std::string(c.text);
    case store::row_view::kind::null:
      break;
  }
  return {};
}

inline nlohmann::json cell_of(const store::row_view& row, int i) {
  return std::visit(
      [](auto&& v) -> nlohmann::json {
        if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::monostate>)
          return nullptr;
        else
          return std::move(v);
      },
      value_of(row, i));
}

}  // namespace veltrano::rpc
