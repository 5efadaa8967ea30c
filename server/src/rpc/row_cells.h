#pragma once

#include <nlohmann/json.hpp>
#include <type_traits>
#include <utility>
#include <variant>

#include "store/row_view.h"

namespace veltrano::rpc {

// A read procedure's cell as it goes into an answer's JSON: NULL as null, numbers and text as
// they are stored.
inline nlohmann::json cell_of(const store::row_view& row, int i) {
  return std::visit(
      [](auto&& v) -> nlohmann::json {
        if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::monostate>)
          return nullptr;
        else
          return std::move(v);
      },
      store::value_at(row, i));
}

}  // namespace veltrano::rpc
