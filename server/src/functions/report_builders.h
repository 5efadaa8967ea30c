#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"
#include "functions/report_csv.h"
#include "store/connection.h"

namespace veltrano::functions {

struct report_kind {
  std::string_view type;
  std::string_view name;
  std::string_view category;
};

// The twelve report kinds; nullopt for any other type.
std::optional<report_kind> find_report_kind(std::string_view type);

// What a report covers: the clinic (branch-filed rows), its root (root-filed rows) and the
// local days from..to, with the instants that bound them.
struct report_request {
  std::string clinic_id;
  std::string root_clinic_id;
  std::int64_t from_day = 0;
  std::int64_t to_day = 0;
  std::int64_t today = 0;  // the local day the report is made, for "days open"
};

// Writes the report's header and rows, streaming its source rows.
core::status write_report(store::connection& conn, std::string_view type, const report_request& req,
                          csv_writer& out);

}  // namespace veltrano::functions
