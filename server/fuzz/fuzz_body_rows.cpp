// libFuzzer entry: any byte string, read as the body of a table write, goes the way the table
// writer takes it: parsed under the depth bound, each row's values encoded for a column of every
// declared type (JSON columns included) and the stored form decoded and written out again, as
// reads and change notifications do; the bytes are also decoded as a stored JSON cell. Nothing
// may crash, hang or exhaust the stack.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/value_codec.h"
#include "core/bounded_json.h"

namespace {

using veltrano::catalog::col_type;

const std::array<col_type, 9> types{col_type::uuid,    col_type::text,    col_type::integer,
                                    col_type::numeric, col_type::boolean, col_type::json,
                                    col_type::date,    col_type::time,    col_type::timestamptz};

void write_row(const nlohmann::json& row) {
  std::size_t i = 0;
  for (const auto& [key, value] : row.items()) {
    veltrano::catalog::column c;
    c.name = key;
    c.type = types[(key.size() + i++) % types.size()];
    auto stored = veltrano::catalog::encode_value(c, value);
    if (!stored.ok()) continue;
    (void)veltrano::catalog::decode_value(c.type, *stored).dump();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  // Stored cells come from parsed JSON and are valid UTF-8; arbitrary bytes need not be.
  (void)veltrano::catalog::decode_value(col_type::json, veltrano::store::value(text))
      .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  auto body = veltrano::core::parse_json(text);
  if (!body.ok()) return 0;
  if (body->is_object()) write_row(*body);
  if (body->is_array())
    for (const auto& row : *body)
      if (row.is_object()) write_row(row);
  return 0;
}
