/*
 * Packs values into one string with append_list_value, binds it as the single parameter of the SQL
 * function value_list, and checks the rows that come out or the refusal of a malformed list.
 * Appending adds to the end of the string, so the order of the calls gives the keys, from 0. No
 * migrations are run, as the queries use no stored tables.
 */
#include "store/value_list.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "store/database.h"
#include "temp_dir.h"

namespace veltrano::store {
namespace {

class value_list_test : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = database::open(dir_.path() / "test.db", 1);
    ASSERT_TRUE(opened.ok()) << opened.err().message;
    db_ = std::move(opened).value();
  }

  // Returned unchecked, since some tests expect the query to fail.
  core::result<rows> read(const std::string& sql, const std::vector<value>& params) {
    return db_->read([&](connection& c) { return c.query(sql, params); });
  }

  testkit::temp_dir dir_;
  std::unique_ptr<database> db_;
};

// Every value comes back as it went in, of its own type and at its own place, whatever bytes a
// text holds (those that end or quote text elsewhere, and none at all).
TEST_F(value_list_test, reads_back_every_value_in_place_and_type) {
  // The length is given because of the zero byte: without it the string would end after "a".
  const std::string odd("a\0b;t3:\"\\\n", 10);
  std::string list;
  append_list_value(list, std::int64_t{-42});
  append_list_value(list, std::numeric_limits<std::int64_t>::max());
  // As a double this is not 0.3 but 0.30000000000000004, so a value written with too few digits
  // would fail the exact comparison.
  append_list_value(list, 0.1 + 0.2);
  append_list_value(list, -1e300);
  append_list_value(list, std::string_view("f1e9d0a2-0000-4000-8000-000000000001"));
  // An empty view with a null pointer, which has to come back as empty text and not as NULL.
  append_list_value(list, std::string_view());
  append_list_value(list, std::string_view(odd));
  append_list_value(list, std::string_view("12"));

  auto r = read("SELECT key, typeof(value), value FROM value_list(?)", {list});
  ASSERT_TRUE(r.ok()) << r.err().message;
  const std::vector<std::vector<value>> expected = {
      {std::int64_t{0}, std::string("integer"), std::int64_t{-42}},
      {std::int64_t{1}, std::string("integer"), std::numeric_limits<std::int64_t>::max()},
      {std::int64_t{2}, std::string("real"), 0.1 + 0.2},
      {std::int64_t{3}, std::string("real"), -1e300},
      {std::int64_t{4}, std::string("text"), std::string("f1e9d0a2-0000-4000-8000-000000000001")},
      {std::int64_t{5}, std::string("text"), std::string()},
      {std::int64_t{6}, std::string("text"), odd},
      {std::int64_t{7}, std::string("text"), std::string("12")},
  };
  EXPECT_EQ(r->data, expected);

  // Joined as keys are: a text that reads as a number meets the number stored for it, as a
  // bound text would.
  auto joined = read(
      "SELECT k.key, t.n FROM value_list(?) AS k CROSS JOIN (SELECT CAST(12 AS NUMERIC) AS n) AS t "
      "ON t.n = k.value",
      {list});
  ASSERT_TRUE(joined.ok()) << joined.err().message;
  // Just the text "12", at key 7, equals the number; the comparison turns it into one because the
  // CAST column is numeric.
  EXPECT_EQ(joined->data, (std::vector<std::vector<value>>{{std::int64_t{7}, std::int64_t{12}}}));
}

TEST_F(value_list_test, answers_no_rows_for_an_empty_list_and_refuses_a_broken_one) {
  auto empty = read("SELECT count(*) FROM value_list(?)", {std::string()});
  ASSERT_TRUE(empty.ok()) << empty.err().message;
  EXPECT_EQ(empty->data[0][0], value(std::int64_t{0}));

  std::string whole;
  append_list_value(whole, std::string_view("abc"));
  // In turn: cut by one byte, an unknown kind, no end mark, a length beyond the data, a negative
  // length, and a good entry followed by a number without digits. The last shows that one bad
  // entry fails the whole list.
  for (const std::string& broken :
       {whole.substr(0, whole.size() - 1), std::string("x1;"), std::string("i12"),
        std::string("t99:abc"), std::string("t-1:"), whole + "r;"}) {
    auto r = read("SELECT count(*) FROM value_list(?)", {broken});
    EXPECT_FALSE(r.ok()) << broken;
  }
  // An empty list gives zero rows, but leaving the argument out is an error.
  EXPECT_FALSE(read("SELECT count(*) FROM value_list", {}).ok()) << "the list must be given";
}

}  // namespace
}  // namespace veltrano::store
