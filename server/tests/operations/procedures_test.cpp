/*
 * Drives the stock movement and the report download counter through the rpc call of the operations
 * world, then reads the tables directly to see what was kept. The stock tests hold two records
 * against each other: the item's quantity and its log of movements, whose deltas must account for
 * the change. Two tests send requests from many threads at one row, so a lost update would show as
 * a wrong final count.
 */
#include "operations/procedures.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "operations/operations_world.h"
#include "rules/stored_value.h"

namespace veltrano::operations::testing {
namespace {

// A numeric cell: SQLite keeps whole numbers as integers.
double number(const store::value& v) {
  // The integer form is tried first, because std::get for double throws when the variant holds an
  // int64.
  if (const auto* i = std::get_if<std::int64_t>(&v)) return static_cast<double>(*i);
  return std::get<double>(v);
}

class StockAndDownloadTest : public operations_world {
 protected:
  std::string item(const std::string& where, double quantity) {
    return raw_insert("inventory_items", {{"clinic_id", clinic(where)},
                                          {"kind", "general"},
                                          {"name", "Gloves"},
                                          {"quantity", quantity}});
  }

  // Turns each log row into an array of change type, delta and clinic id, so m[1] in the tests is
  // the delta. A failed read is recorded as a test failure and gives a null value.
  json movements_of(const std::string& item_id) {
    auto r = db_->read([&](store::connection& c) -> core::result<json> {
      auto rows = c.query(
          "SELECT \"change_type\", \"quantity_delta\", \"clinic_id\" FROM "
          "\"inventory_movements\" WHERE \"item_id\" = ?",
          {item_id});
      if (!rows) return rows.err();
      json out = json::array();
      for (const auto& row : rows->data)
        out.push_back({rules::text_or_empty(row[0]), number(row[1]), rules::text_or_empty(row[2])});
      return out;
    });
    EXPECT_TRUE(r.ok());
    return r.ok() ? *r : json();
  }
};

// The 25 even calls take 3 and the 25 odd ones add 2, so 100 - 75 + 50 leaves 75 and the logged
// deltas sum to -25. Even if the uses all came first the count would be 25, so it cannot reach
// zero, no delta is cut short and the result does not depend on the order of the threads.
TEST_F(StockAndDownloadTest, ConcurrentUsesAndRestocksAllCount) {
  const std::string id = item("A", 100);
  std::vector<std::thread> threads;
  for (int i = 0; i < 50; ++i) {
    threads.emplace_back([&, i] {
      const bool use = i % 2 == 0;
      auto a = rpc("alice", "apply_stock_movement",
                   {{"p_item_id", id},
                    {"p_delta", use ? -3 : 2},
                    {"p_change_type", use ? "used" : "restocked"}});
      EXPECT_EQ(a.status, 200) << a.body.dump();
    });
  }
  // The threads must end before the totals are read, and destroying a std::thread that is still
  // joinable would end the program.
  for (auto& t : threads) t.join();
  EXPECT_EQ(raw_get("inventory_items", id)["quantity"], 75);
  const json moves = movements_of(id);
  ASSERT_EQ(moves.size(), 50u);
  double sum = 0;
  for (const auto& m : moves) sum += m[1].get<double>();
  EXPECT_EQ(sum, -25);
}

TEST_F(StockAndDownloadTest, TheCountStopsAtZeroAndLogsTheChangeMade) {
  const std::string id = item("A", 5);
  // Taking 8 from 5 leaves 0 and logs -5, the part really taken, not the -8 asked for; the log
  // therefore still adds up to the quantity.
  auto used = rpc("alice", "apply_stock_movement",
                  {{"p_item_id", id}, {"p_delta", -8}, {"p_change_type", "used"}});
  ASSERT_EQ(used.status, 200) << used.body.dump();
  EXPECT_EQ(used.body["quantity"], 0);
  EXPECT_EQ(used.body["quantity_delta"], -5);
  // The delta comes as text here and is still read as a number.
  auto restocked = rpc("alice", "apply_stock_movement",
                       {{"p_item_id", id}, {"p_delta", "2.5"}, {"p_change_type", "restocked"}});
  EXPECT_EQ(restocked.body["quantity"], 2.5);
  // Zero is accepted for adjusted, whereas the next test has it refused for used.
  auto kept = rpc("alice", "apply_stock_movement",
                  {{"p_item_id", id}, {"p_delta", 0}, {"p_change_type", "adjusted"}});
  EXPECT_EQ(kept.body["quantity_delta"], 0);
  EXPECT_EQ(movements_of(id),
            json::parse(R"([["used",-5.0,")" + clinic("A") + R"("],["restocked",2.5,")" +
                        clinic("A") + R"("],["adjusted",0.0,")" + clinic("A") + R"("]])"));
  EXPECT_FALSE(raw_get("inventory_items", id)["updated_at"].is_null());
}

// The items of three clinics start at 10, so after the refused calls one loop can show that no
// quantity moved and no movement was logged.
TEST_F(StockAndDownloadTest, RefusalsChangeNothing) {
  const std::string root_item = item("A", 10);
  const std::string branch_item = item("A1", 10);
  const std::string foreign = item("B", 10);
  struct case_row {
    const char* who;
    std::string item;
    json delta;
    const char* type;
    int status;
  } cases[] = {
      {"alice", foreign, -1, "used", 400},        // another clinic's item reads as missing
      {"bob", root_item, -1, "used", 400},        // bob is a member of the branch only
      {"bob", branch_item, -1, "used", 403},      // no inventory write right yet
      {"alice", root_item, 0, "used", 400},       // zero only for an edit
      {"alice", root_item, -1, "deleted", 400},   // not a stock change
      {"alice", root_item, "lots", "used", 400},  // not a number
      {"alice", "not-an-id", -1, "used", 400},    // not an id
      {"", root_item, -1, "used", 401},
  };
  for (const auto& c : cases) {
    auto a = rpc(c.who, "apply_stock_movement",
                 {{"p_item_id", c.item}, {"p_delta", c.delta}, {"p_change_type", c.type}});
    EXPECT_EQ(a.status, c.status) << c.who << " " << c.type << " " << a.body.dump();
  }
  for (const auto& id : {root_item, branch_item, foreign}) {
    EXPECT_EQ(raw_get("inventory_items", id)["quantity"], 10);
    EXPECT_TRUE(movements_of(id).empty());
  }
  // Repeats bob's use of the branch item that got 403 above; it now passes, so the missing right
  // was the cause of that refusal.
  grant("inventory", true, true);
  auto allowed = rpc("bob", "apply_stock_movement",
                     {{"p_item_id", branch_item}, {"p_delta", -1}, {"p_change_type", "used"}});
  EXPECT_EQ(allowed.status, 200) << allowed.body.dump();
}

TEST_F(StockAndDownloadTest, ConcurrentDownloadsAreAllCounted) {
  const std::string report = raw_insert("generated_reports", {{"clinic_id", clinic("A1")},
                                                              {"report_type", "lab_orders"},
                                                              {"report_name", "Lab Orders"},
                                                              {"category", "Clinical"},
                                                              {"storage_path", "x/y.csv"}});
  EXPECT_EQ(rpc("bob", "increment_report_download", {{"p_report_id", report}}).status, 403);
  // carol gets 400 where bob gets 403, the status the stock test expects for an item of another
  // clinic.
  EXPECT_EQ(rpc("carol", "increment_report_download", {{"p_report_id", report}}).status, 400);
  // Reading is enough to count a download: can_write is false, yet bob's ten calls succeed.
  grant("reports", true, false);
  std::vector<std::thread> threads;
  for (int i = 0; i < 20; ++i)
    threads.emplace_back([&, i] {
      auto a = rpc(i % 2 ? "alice" : "bob", "increment_report_download", {{"p_report_id", report}});
      EXPECT_EQ(a.status, 200) << a.body.dump();
    });
  for (auto& t : threads) t.join();
  // Ten calls by alice and ten by bob make 20; the two refused calls before the grant must not
  // have counted.
  EXPECT_EQ(raw_get("generated_reports", report)["download_count"], 20);
}

}  // namespace
}  // namespace veltrano::operations::testing
