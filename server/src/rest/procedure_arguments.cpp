/*
 * Reads one procedure argument out of the call's JSON and returns it in the text form the named
 * column stores, leaving the column's own encoder to decide what is valid.
 */
#include "rest/procedure_arguments.h"

#include "catalog/value_codec.h"
#include "core/error.h"
#include "rules/stored_value.h"

namespace veltrano::rest {

namespace {

// Longer than any date, instant or id in its stored form.
constexpr std::size_t max_stored_form = 64;

}  // namespace

core::result<std::optional<std::string>> stored_form_argument(
    const rpc_context& ctx, const nlohmann::json& args, std::string_view name,
    std::string_view table, std::string_view column, std::string_view what) {
  auto it = args.find(name);
  if (it == args.end() || it->is_null()) return std::optional<std::string>{};
  // The length is checked before encoding; 64 bytes still pass, 65 are refused.
  if (!it->is_string() || it->get_ref<const std::string&>().size() > max_stored_form)
    return core::bad_argument(name, what);
  const catalog::table* t = ctx.schema.find(table);
  const catalog::column* c = t == nullptr ? nullptr : t->find(column);
  // The names come as parameters, not from `args`, so an unknown one is not reported as a bad
  // argument.
  if (c == nullptr)
    return core::internal("procedure argument: no column " + std::string(table) + "." +
                          std::string(column));
  auto v = catalog::encode_value(*c, *it);
  if (!v.ok()) return core::bad_argument(name, what);
  return std::optional<std::string>{rules::text_or_empty(*v)};
}

}  // namespace veltrano::rest
