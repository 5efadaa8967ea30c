// libFuzzer entry: any byte string, read as a raw query string, must parse or be refused with
// an error value; never crash, hang or read out of bounds.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "http/message.h"
#include "rest/query_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto params = veltrano::http::parse_query(text)) {
    (void)veltrano::rest::parse_query_tree(*params);
  }
  // The parts directly too, so bytes the query decoder would reject still reach them.
  (void)veltrano::rest::parse_select(text);
  (void)veltrano::rest::parse_or(text);
  (void)veltrano::rest::parse_order(text);
  (void)veltrano::rest::parse_filter("c", text);
  return 0;
}
