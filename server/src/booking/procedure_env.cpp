/*
 * Reads text arguments out of a call's JSON and builds the keys under which rate limits count, so
 * equal keys share one count.
 */
#include "booking/procedure_env.h"

namespace veltrano::booking {

core::result<std::string> text_argument(const nlohmann::json& args, const char* key) {
  auto it = args.find(key);
  if (it == args.end() || !it->is_string()) {
    return core::bad_argument(key, "text");
  }
  return it->get<std::string>();
}

std::string rate_key(std::string_view counter, std::string_view who) {
  return "rpc:" + std::string(counter) + ":" + std::string(who);
}

}  // namespace veltrano::booking
