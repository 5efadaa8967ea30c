#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "catalog/catalog.h"
#include "rest/change_sink.h"

namespace veltrano::testkit {

// Changes offered to the sink, in order: each as {"table", "event", "record"}.
class recorded_changes final : public rest::change_sink {
 public:
  void on_change(const catalog::table& t, std::string event, nlohmann::json record,
                 nlohmann::json) override {
    seen.push_back({{"table", t.name}, {"event", event}, {"record", record}});
  }
  std::vector<nlohmann::json> seen;
};

}  // namespace veltrano::testkit
