/*
 * Checks the conversion between JSON values and database cells in both directions, one column type
 * at a time. Values to be written go through encode_value and query texts through
 * encode_filter_value; both must give the same normal form, so that a stored cell and a filter for
 * it compare equal. decode_value turns a cell back into JSON by the column's declared type.
 * Refusals carry a database-style code: 22P02 for a value that does not fit the type, 23502 for a
 * null in a required column.
 */
#include "catalog/value_codec.h"

#include <gtest/gtest.h>

namespace veltrano::catalog {
namespace {

using nlohmann::json;

// Builds the smallest column the codec needs. The name is fixed because the null test looks for
// it, in quotes, in the error message.
column col(col_type t, bool not_null = false) {
  column c;
  c.name = "c";
  c.type = t;
  c.not_null = not_null;
  return c;
}

// The alternative held by stored matters as well as its value: an integer 10 and a double 10.0 are
// different store values, so a case also fixes the storage type.
struct good_case {
  col_type type;
  json in;
  store::value stored;
};

// Whole numbers written plainly become integers, even in a numeric column: "250" is stored as 250.
// A fraction or an exponent gives a double, so "-1e3" is stored as -1000.0. Integer text may have
// spaces and a plus sign around it: " +5 " gives 5.
TEST(value_codec, encodes_good_values_normalised) {
  // Timestamps all end up in UTC with exactly three decimals, so text order is time order. 05:30
  // at +05:30 becomes 00:00, and 22:00 on 31 December at -03:00 becomes 01:00 on 1 January. Extra
  // digits are cut, not rounded: .1239 becomes .123. Missing seconds are zero, a missing zone
  // means UTC, and a date alone means midnight.
  const good_case cases[] = {
      {col_type::uuid, "0F8FAD5B-D9CB-469F-A165-70867728950E",
       std::string("0f8fad5b-d9cb-469f-a165-70867728950e")},
      {col_type::text, "Asha", std::string("Asha")},
      {col_type::text, "", std::string("")},
      {col_type::text, 42, std::string("42")},
      {col_type::integer, 7, std::int64_t{7}},
      {col_type::integer, -3, std::int64_t{-3}},
      {col_type::integer, "12", std::int64_t{12}},
      {col_type::integer, " +5 ", std::int64_t{5}},
      {col_type::numeric, 1499.99, 1499.99},
      {col_type::numeric, 10, std::int64_t{10}},
      {col_type::numeric, "0.1", 0.1},
      {col_type::numeric, "250", std::int64_t{250}},
      {col_type::numeric, "-1e3", -1000.0},
      {col_type::numeric, "0." + std::string(62, '0'), 0.0},  // 64 characters
      {col_type::boolean, true, std::int64_t{1}},
      {col_type::boolean, false, std::int64_t{0}},
      {col_type::boolean, "true", std::int64_t{1}},
      {col_type::json, json::parse(R"({"a":[1,"x"]})"), std::string(R"({"a":[1,"x"]})")},
      {col_type::json, json::array(), std::string("[]")},
      {col_type::json, "text", std::string("\"text\"")},
      {col_type::json, 3, std::string("3")},
      {col_type::date, "2024-02-29", std::string("2024-02-29")},
      {col_type::date, "2000-02-29", std::string("2000-02-29")},
      {col_type::date, "2023-12-31", std::string("2023-12-31")},
      {col_type::time, "09:30", std::string("09:30")},
      {col_type::time, "23:59:59", std::string("23:59:59")},
      {col_type::time, "00:00:00.5", std::string("00:00:00.5")},
      {col_type::timestamptz, "2024-05-01T10:20:30.123Z", std::string("2024-05-01T10:20:30.123Z")},
      {col_type::timestamptz, "2024-05-01T10:20:30Z", std::string("2024-05-01T10:20:30.000Z")},
      {col_type::timestamptz, "2024-05-01T10:20Z", std::string("2024-05-01T10:20:00.000Z")},
      {col_type::timestamptz, "2024-05-01T05:30:00+05:30", std::string("2024-05-01T00:00:00.000Z")},
      {col_type::timestamptz, "2024-05-01T00:00:00+0530", std::string("2024-04-30T18:30:00.000Z")},
      {col_type::timestamptz, "2024-03-01T01:00:00+02", std::string("2024-02-29T23:00:00.000Z")},
      {col_type::timestamptz, "2023-12-31T22:00:00-03:00", std::string("2024-01-01T01:00:00.000Z")},
      {col_type::timestamptz, "2024-05-01 10:20:30.1239+00:00",
       std::string("2024-05-01T10:20:30.123Z")},
      {col_type::timestamptz, "2024-05-01T10:20:30.123456Z",
       std::string("2024-05-01T10:20:30.123Z")},
      {col_type::timestamptz, "2024-05-01T10:20:30", std::string("2024-05-01T10:20:30.000Z")},
      {col_type::timestamptz, "2024-05-01", std::string("2024-05-01T00:00:00.000Z")},
  };
  for (const auto& tc : cases) {
    auto r = encode_value(col(tc.type), tc.in);
    ASSERT_TRUE(r.ok()) << type_name(tc.type) << " " << tc.in.dump() << ": " << r.err().message;
    EXPECT_EQ(r.value(), tc.stored) << type_name(tc.type) << " " << tc.in.dump();
  }
}

struct bad_case {
  col_type type;
  json in;
};

// JSON types are not converted freely: an integer column refuses true and 1.5, and a boolean
// column refuses 1, although it accepts the text "true". 18446744073709551615 is refused because
// it exceeds the signed 64-bit range.
TEST(value_codec, refuses_bad_values_with_22P02) {
  // Several cases sit just past a boundary. 2100 is no leap year, though 2000 is, since a century
  // must divide by 400. The second uuid has the right 36 characters but no hyphens. "0." with 63
  // zeros is 65 characters, one more than the longest text accepted above.
  const bad_case cases[] = {
      {col_type::uuid, "0f8fad5b-d9cb-469f-a165-70867728950"},
      {col_type::uuid, "0f8fad5bd9cb469fa16570867728950e0000"},
      {col_type::uuid, "0f8fad5b-d9cb-469f-a165-70867728950g"},
      {col_type::uuid, 5},
      {col_type::text, json::object()},
      {col_type::integer, 1.5},
      {col_type::integer, "1.0"},
      {col_type::integer, "12abc"},
      {col_type::integer, ""},
      {col_type::integer, true},
      {col_type::integer, 18446744073709551615ull},
      {col_type::numeric, "abc"},
      {col_type::numeric, "1,000"},
      {col_type::numeric, "inf"},
      {col_type::numeric, json::array()},
      // Numeric texts past 64 characters are refused unread, whatever they hold.
      {col_type::numeric, "0." + std::string(63, '0')},
      {col_type::numeric, "-" + std::string(100000, '9')},
      {col_type::integer, std::string(65, '0')},
      {col_type::boolean, 1},
      {col_type::boolean, "yes"},
      {col_type::date, "2023-02-29"},
      {col_type::date, "2100-02-29"},
      {col_type::date, "2024-04-31"},
      {col_type::date, "2024-13-01"},
      {col_type::date, "2024-1-01"},
      {col_type::date, "2024-05-01T00:00:00Z"},
      {col_type::date, 20240501},
      {col_type::time, "24:00"},
      {col_type::time, "9:30"},
      {col_type::time, "09:60"},
      {col_type::time, "09:30:61"},
      {col_type::time, "09:30pm"},
      {col_type::timestamptz, "2024-05-01T25:00:00Z"},
      {col_type::timestamptz, "2024-02-30T10:00:00Z"},
      {col_type::timestamptz, "2024-05-01T10:00:00+5:30"},
      {col_type::timestamptz, "2024-05-01T10:00:00 IST"},
      {col_type::timestamptz, "2024-05-01T10:00:00.Z"},
      {col_type::timestamptz, "yesterday"},
      {col_type::timestamptz, 1714557600},
  };
  for (const auto& tc : cases) {
    auto r = encode_value(col(tc.type), tc.in);
    ASSERT_FALSE(r.ok()) << type_name(tc.type) << " " << tc.in.dump();
    EXPECT_EQ(r.err().code, "22P02") << type_name(tc.type) << " " << tc.in.dump();
    EXPECT_EQ(r.err().http_status, 400);
    // rfind with position 0 can match only at the start, so this tests a prefix. The offending
    // value follows the opening quote and is not compared here.
    EXPECT_EQ(r.err().message.rfind(
                  "invalid input syntax for type " + std::string(type_name(tc.type)) + ": \"", 0),
              0u)
        << r.err().message;
  }
}

// Pins the whole message, including the closing quote, where the test above checks just its
// beginning.
TEST(value_codec, message_quotes_the_value_as_written) {
  auto r = encode_value(col(col_type::date), "2023-02-29");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.err().message, "invalid input syntax for type date: \"2023-02-29\"");
}

TEST(value_codec, null_is_stored_as_null_unless_the_column_is_not_null) {
  // Runs each type twice, first nullable and then required, so the not_null flag alone decides
  // between a stored null and a refusal.
  for (auto t : {col_type::uuid, col_type::text, col_type::json, col_type::timestamptz}) {
    auto ok = encode_value(col(t), nullptr);
    ASSERT_TRUE(ok.ok());
    EXPECT_EQ(ok.value(), store::value(std::monostate{}));
    auto refused = encode_value(col(t, true), nullptr);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.err().code, "23502");
    EXPECT_NE(refused.err().message.find("\"c\""), std::string::npos);
  }
}

TEST(value_codec, filter_values_are_normalised_like_written_ones) {
  struct filter_case {
    col_type type;
    const char* text;
    store::value stored;
  };
  // Filters arrive as text whatever the column type, so "false" must become 0 and "42" an integer
  // to match stored cells. Quotes and commas in a text filter pass through unchanged.
  const filter_case cases[] = {
      {col_type::timestamptz, "2024-05-01T05:30:00+05:30", std::string("2024-05-01T00:00:00.000Z")},
      {col_type::uuid, "0F8FAD5B-D9CB-469F-A165-70867728950E",
       std::string("0f8fad5b-d9cb-469f-a165-70867728950e")},
      {col_type::boolean, "false", std::int64_t{0}},
      {col_type::integer, "42", std::int64_t{42}},
      {col_type::numeric, "99.5", 99.5},
      {col_type::text, "O'Brien, \"Jr\"", std::string("O'Brien, \"Jr\"")},
      {col_type::date, "2024-02-29", std::string("2024-02-29")},
  };
  for (const auto& tc : cases) {
    auto r = encode_filter_value(col(tc.type), tc.text);
    ASSERT_TRUE(r.ok()) << tc.text << ": " << r.err().message;
    EXPECT_EQ(r.value(), tc.stored) << tc.text;
  }
  // A filter that does not fit its column is refused with the same code as a bad write, rather
  // than matching no rows.
  auto bad = encode_filter_value(col(col_type::uuid), "not-a-uuid");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.err().code, "22P02");
}

TEST(value_codec, decodes_cells_to_their_declared_types) {
  struct decode_case {
    col_type type;
    store::value cell;
    json out;
  };
  // The declared type decides the result, not the cell's own: an integer 1 becomes true in a
  // boolean column but would stay a number in an integer one. A null cell becomes JSON null.
  const decode_case cases[] = {
      {col_type::boolean, std::int64_t{1}, true},
      {col_type::boolean, std::int64_t{0}, false},
      {col_type::integer, std::int64_t{30}, 30},
      {col_type::numeric, 0.1, 0.1},
      {col_type::numeric, std::int64_t{250}, 250},
      {col_type::json, std::string(R"({"11":{"status":"caries"}})"),
       json::parse(R"({"11":{"status":"caries"}})")},
      {col_type::json, std::string("[]"), json::array()},
      // A number-looking JSON text is kept as a number by the column's affinity.
      {col_type::json, std::int64_t{3}, 3},
      {col_type::text, std::string("Asha"), "Asha"},
      {col_type::date, std::string("2024-02-29"), "2024-02-29"},
      {col_type::uuid, std::monostate{}, nullptr},
  };
  for (const auto& tc : cases)
    EXPECT_EQ(decode_value(tc.type, tc.cell), tc.out) << type_name(tc.type) << " " << tc.out.dump();
}

TEST(value_codec, numeric_round_trips_without_rounding) {
  // The values have no short exact binary form, and 1e-7 is written with an exponent. Comparing
  // with == accepts no lost bit.
  for (double d : {0.1, 1499.99, 123456789.123456789, 1e-7, 2.0 / 3.0}) {
    // dump() returns a string, so the number is encoded from text and the parser is tested as well
    // as the storage.
    auto stored = encode_value(col(col_type::numeric), json(d).dump());
    ASSERT_TRUE(stored.ok());
    auto back = decode_value(col_type::numeric, stored.value());
    EXPECT_EQ(back.get<double>(), d);
  }
}

TEST(value_codec, type_names_round_trip) {
  // Relies on the enumerators being consecutive from 0 with timestamptz last. A type added after
  // it would not be visited unless this bound moves.
  for (int i = 0; i <= static_cast<int>(col_type::timestamptz); ++i) {
    auto t = static_cast<col_type>(i);
    col_type parsed = col_type::text;
    ASSERT_TRUE(parse_type_name(type_name(t), parsed));
    EXPECT_EQ(parsed, t);
  }
  col_type parsed = col_type::text;
  // Type names are matched without regard to case.
  EXPECT_TRUE(parse_type_name("TIMESTAMPTZ", parsed));
  EXPECT_FALSE(parse_type_name("varchar", parsed));
  EXPECT_FALSE(parse_type_name("", parsed));
}

}  // namespace
}  // namespace veltrano::catalog
