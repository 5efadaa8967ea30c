#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "catalog/catalog.h"

namespace veltrano::rest {

// Receives every committed insert, update and delete of a published table, after the commit.
// `record` is the row as written (null for DELETE), `old_record` the row before (null for
// INSERT); both unmasked, as stored, decoded to JSON.
class change_sink {
 public:
  virtual ~change_sink() = default;
  virtual void on_change(const catalog::table& t, std::string event, nlohmann::json record,
                         nlohmann::json old_record) = 0;
};

// The sink used until change notifications exist: it drops every change.
class no_change_sink final : public change_sink {
 public:
  void on_change(const catalog::table&, std::string, nlohmann::json, nlohmann::json) override {}
};

}  // namespace veltrano::rest
