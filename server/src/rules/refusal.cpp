/*
 * Builds the errors for refused requests; the column and operation forms only choose the sentence
 * and pass it to the general one, which adds the table name.
 */
#include "rules/refusal.h"

#include "rules/write_policy.h"

namespace veltrano::rules {

core::error refused(const catalog::table& t, std::string message) {
  core::error e = core::forbidden(std::move(message));
  e.details = "table \"" + t.name + "\"";
  return e;
}

core::error refused_column(const catalog::table& t, std::string_view column) {
  return refused(t, "permission denied for column \"" + std::string(column) + "\" of relation \"" +
                        t.name + "\"");
}

core::error refused_operation(const catalog::table& t, operation op) {
  // A table with its own procedure text answers with that before the generic sentences; reads skip
  // it and end at the last one.
  if (auto by = written_by_procedure(t.name); !by.empty() && op != operation::read)
    return refused(t, std::string(by));
  const char* what = op == operation::insert   ? "Rows cannot be added to this table."
                     : op == operation::update ? "Rows of this table cannot be changed."
                     : op == operation::remove ? "Rows of this table cannot be deleted."
                                               : "This table cannot be read.";
  return refused(t, what);
}

}  // namespace veltrano::rules
