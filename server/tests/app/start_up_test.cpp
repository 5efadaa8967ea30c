// A server that cannot take its port stops before it does any work of its own: no scheduled
// message goes out from a process that is about to exit.
#include <gtest/gtest.h>

#include <boost/asio/ip/tcp.hpp>
#include <chrono>

#include "app/server_app.h"
#include "functions/clinic_zone.h"
#include "migrated_database.h"
#include "temp_dir.h"

namespace veltrano::app {
namespace {

std::int64_t count(store::database& db, const std::string& table) {
  auto r = db.read([&](store::connection& c) { return c.query("SELECT count(*) FROM " + table); });
  EXPECT_TRUE(r.ok());
  return r.ok() ? std::get<std::int64_t>(r->data[0][0]) : -1;
}

TEST(start_up, a_server_whose_port_is_taken_exits_before_any_scheduled_send) {
  testkit::temp_dir dir;
  std::filesystem::create_directories(dir.path() / "web");
  std::filesystem::create_directories(dir.path() / "data");
  ASSERT_TRUE(functions::use_clinic_zone("Asia/Kolkata").ok());
  {
    // A reminder due at once: tomorrow's appointment, with the reminders sent from midnight.
    auto m = testkit::open_migrated(dir.path() / "data" / "veltrano.db");
    ASSERT_TRUE(m.ok()) << m.err().message;
    using namespace std::chrono;
    const auto now_ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    auto st = m->db->write([&](store::connection& c) -> core::status {
      for (const char* sql :
           {"INSERT INTO clinics (id, name) VALUES ('00000000-0000-4000-8000-000000000001', 'A')",
            "INSERT INTO patients (id, clinic_id, name, phone, created_at) VALUES "
            "('00000000-0000-4000-8000-000000000002', '00000000-0000-4000-8000-000000000001', "
            "'Asha', '9876543210', '2020-01-01T00:00:00.000Z')"}) {
        if (auto r = c.execute(sql); !r) return std::move(r).err();
      }
      auto r = c.execute(
          "INSERT INTO appointments (clinic_id, patient_id, date, time, created_at) VALUES "
          "('00000000-0000-4000-8000-000000000001', '00000000-0000-4000-8000-000000000002', ?, "
          "'11:00', '2020-01-01T00:00:00.000Z')",
          {functions::day_text(functions::local_day_of(now_ms) + 1)});
      if (!r) return std::move(r).err();
      return core::ok_v;
    });
    ASSERT_TRUE(st.ok()) << st.err().message;
  }

  boost::asio::io_context io;
  boost::asio::ip::tcp::acceptor taken(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
  core::settings s;
  s.data_dir = dir.path() / "data";
  s.web_dir = dir.path() / "web";
  s.port = taken.local_endpoint().port();
  s.reminder_time = "00:00";
  EXPECT_EQ(run_server(s), 2);

  auto db = store::database::open(dir.path() / "data" / "veltrano.db", 1);
  ASSERT_TRUE(db.ok());
  EXPECT_EQ(count(**db, "scheduled_send_claims"), 0);
  EXPECT_EQ(count(**db, "message_logs"), 0);
}

}  // namespace
}  // namespace veltrano::app
