#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/result.h"
#include "store/connection.h"

namespace veltrano::catalog {

// The declared column types of the schema, read back from each column's declared type.
enum class col_type { uuid, text, integer, numeric, boolean, json, date, time, timestamptz };

struct column {
  std::string name;
  col_type type = col_type::text;
  bool not_null = false;
  bool has_default = false;
  bool server_only = false;  // [server]: written only by the server, never by a client
  bool stamped = false;      // [stamped]: filled in by the server on insert
  bool secret = false;       // never returned as stored: answered "set" or null
};

struct foreign_key {
  std::string column;
  std::string ref_table;
  std::string ref_column;  // "id"
  std::string on_delete;   // "CASCADE", "SET NULL", "RESTRICT", "NO ACTION"
};

// A foreign key of another table that points at this one (for one-to-many embedding).
struct incoming_fk {
  std::string table;  // the referencing table
  foreign_key fk;     // its foreign key; fk.ref_table is this table
};

enum class rule_kind { clinic, root_clinic, via, self, service, public_read, internal };

struct row_rule {
  rule_kind kind = rule_kind::internal;
  std::string column;        // clinic column, via column, or self column
  std::string parent_table;  // via only
};

struct table {
  std::string name;
  std::vector<column> columns;  // in declaration order
  std::vector<foreign_key> fks;
  std::vector<std::vector<std::string>> unique_keys;  // the primary key first, then each unique
  row_rule rule;
  bool published = false;  // changes are sent to change-notification subscribers
  std::vector<incoming_fk> referenced_by;

  const column* find(std::string_view column_name) const;
};

// The schema as the database has it, merged with each table's row rule and column flags.
class catalog {
 public:
  // Reads every table of the database and checks it against the row-rule table: a table or a
  // flagged column in one and not the other fails with a message naming it.
  static core::result<catalog> load(store::connection& conn);

  const table* find(std::string_view name) const;
  const std::vector<table>& tables() const { return tables_; }

 private:
  struct name_hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept {
      return std::hash<std::string_view>{}(s);
    }
  };

  std::vector<table> tables_;
  std::unordered_map<std::string, std::size_t, name_hash, std::equal_to<>> index_;
};

}  // namespace veltrano::catalog
