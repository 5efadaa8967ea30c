#include "http/write_places.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace veltrano::http {
namespace {

// Busy clinics filling their queues, four or forty, taking places in turn or one clinic's
// burst after another's, never hold every place: a quiet clinic still takes more than one while
// they hold on to theirs. A lone clinic's burst still gets all its places.
TEST(write_places_test, busy_clinics_leave_places_for_a_quiet_one) {
  constexpr std::size_t per_group = 256;
  constexpr std::size_t total = 768;
  struct crowd {
    std::size_t clinics;
    bool in_turn;  // they take a place each in turn; else each fills its queue before the next
    std::size_t quiet_takes;  // at least
  };
  const std::vector<crowd> crowds = {{1, true, 2},  {4, true, 2},   {4, false, 2},
                                     {40, true, 2}, {40, false, 2}, {400, true, 1}};
  for (const crowd& c : crowds) {
    SCOPED_TRACE(std::to_string(c.clinics) + (c.in_turn ? " clinics in turn" : " clinics"));
    write_places places(per_group, total);
    std::vector<std::size_t> held(c.clinics, 0);
    const auto name = [](std::size_t i) { return "clinic " + std::to_string(i); };
    if (c.in_turn) {
      for (bool took = true; took;) {
        took = false;
        for (std::size_t i = 0; i < c.clinics; ++i) {
          if (!places.take(name(i))) continue;
          ++held[i];
          took = true;
        }
      }
    } else {
      for (std::size_t i = 0; i < c.clinics; ++i)
        while (places.take(name(i))) ++held[i];
    }
    std::size_t crowd_holds = 0;
    for (std::size_t h : held) {
      EXPECT_LE(h, per_group);
      crowd_holds += h;
    }
    if (c.clinics == 1) {
      EXPECT_EQ(held[0], per_group);
    }
    std::size_t quiet = 0;
    while (places.take("quiet")) ++quiet;
    EXPECT_GE(quiet, c.quiet_takes) << "the crowd holds " << crowd_holds << " of " << total;
    // A place given back is a place again.
    places.give(name(0));
    EXPECT_TRUE(places.take("another quiet"));
  }
}

}  // namespace
}  // namespace veltrano::http
