#include "rest/read_costs.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace veltrano::rest {
namespace {

using namespace std::chrono_literals;

// Reads that differ only in their filters' values share a shape; a different table, column,
// operator, embed, order or limit is a shape of its own.
TEST(ReadCosts, AShapeIsTheReadWithoutItsValues) {
  const auto day = [](const std::string& query) {
    return read_costs::shape_of("appointments", query);
  };
  const std::string base = "select=*,patients(name,phone)&date=eq.2026-01-05&order=time.asc";
  EXPECT_EQ(day(base), day("select=*,patients(name,phone)&date=eq.2027-12-31&order=time.asc"));
  EXPECT_EQ(read_costs::shape_of("patients", "or=(name.ilike.*ab*,phone.ilike.*ab*)&limit=50"),
            read_costs::shape_of("patients", "or=(name.ilike.*zq*,phone.ilike.*zq*)&limit=50"));
  const std::string others[] = {
      "select=*&date=eq.2026-01-05&order=time.asc",
      "select=*,patients(name,phone)&date=gte.2026-01-05&order=time.asc",
      "select=*,patients(name,phone)&doctor_id=eq.2026-01-05&order=time.asc",
      "select=*,patients(name,phone)&date=eq.2026-01-05&order=time.desc",
      "select=*,patients(name,phone)&date=eq.2026-01-05&order=time.asc&limit=1",
      "select=*,patients(name,phone)&date=eq.2026-01-05",
  };
  for (const auto& other : others) EXPECT_NE(day(base), day(other)) << other;
  EXPECT_NE(day(base), read_costs::shape_of("invoices", base));
}

// A shape turns costly once its recent reads average past the line, and cheap again as its
// reads get quick; one slow read among quick ones does not move it there.
TEST(ReadCosts, CostlyFollowsTheRecentReadsOfAShape) {
  read_costs costs;
  const auto list = read_costs::shape_of("appointments", "select=*&date=eq.x");
  const auto point = read_costs::shape_of("appointments", "select=*&id=eq.x");
  EXPECT_FALSE(costs.costly(list)) << "an unknown shape runs where it is asked";
  costs.record(list, 2ms);
  EXPECT_FALSE(costs.costly(list)) << "a first read may be a cold one";
  for (int i = 0; i < 2; ++i) costs.record(list, 900us);
  for (int i = 0; i < 3; ++i) costs.record(point, 20us);
  EXPECT_TRUE(costs.costly(list));
  EXPECT_FALSE(costs.costly(point));
  costs.record(point, 5ms);
  EXPECT_FALSE(costs.costly(point)) << "one slow read among quick ones";
  for (int i = 0; i < 8; ++i) costs.record(list, 50us);
  EXPECT_FALSE(costs.costly(list));
}

}  // namespace
}  // namespace veltrano::rest
