#include "catalog/value_codec.h"

namespace veltrano::catalog {

core::result<store::value> encode_value(const column&, const nlohmann::json&) {
  return core::internal("encode_value is not built yet");
}

core::result<store::value> encode_filter_value(const column&, std::string_view) {
  return core::internal("encode_filter_value is not built yet");
}

nlohmann::json decode_value(col_type, const store::value&) {
  return nullptr;
}

std::string_view type_name(col_type) {
  return "text";
}

bool parse_type_name(std::string_view, col_type&) {
  return false;
}

}  // namespace veltrano::catalog
