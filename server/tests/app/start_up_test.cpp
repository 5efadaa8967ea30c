// A server that cannot take its port stops before it does any work of its own: no scheduled
// message goes out from a process that is about to exit. Nor does one whose data folder another
// server holds.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include "app/server_app.h"
#include "functions/clinic_zone.h"
#include "migrated_database.h"
#include "temp_dir.h"

// POSIX leaves it to the program to declare this variable. It is passed to posix_spawn so that the
// child gets this process's environment.
extern char** environ;

namespace veltrano::app {
namespace {

// The table name is joined into the SQL because a name cannot be bound as a parameter. On a failed
// query the result is -1, so a caller expecting 0 fails too instead of passing by accident.
std::int64_t count(store::database& db, const std::string& table) {
  auto r = db.read([&](store::connection& c) { return c.query("SELECT count(*) FROM " + table); });
  EXPECT_TRUE(r.ok());
  return r.ok() ? std::get<std::int64_t>(r->data[0][0]) : -1;
}

// The seeded reminder gives the zero counts at the end their meaning: a scheduler that ran even
// once before the port was tried would have something to send.
TEST(start_up, a_server_whose_port_is_taken_exits_before_any_scheduled_send) {
  testkit::temp_dir dir;
  std::filesystem::create_directories(dir.path() / "web");
  std::filesystem::create_directories(dir.path() / "data");
  // Set before the day arithmetic below, because "tomorrow" is reckoned from the local day.
  ASSERT_TRUE(functions::use_clinic_zone("Asia/Kolkata").ok());
  {
    // A reminder due at once: tomorrow's appointment, with the reminders sent from midnight.
    auto m = testkit::open_migrated(dir.path() / "data" / "veltrano.db");
    // `m` ends with these braces, before run_server opens the same folder.
    ASSERT_TRUE(m.ok()) << m.err().message;
    using namespace std::chrono;
    const auto now_ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    auto st = m->db->write([&](store::connection& c) -> core::status {
      // The clinic goes in first because the patient row refers to it. The first failing statement
      // is returned as the write's error, which the ASSERT below reports.
      for (const char* sql :
           {"INSERT INTO clinics (id, name) VALUES ('00000000-0000-4000-8000-000000000001', 'A')",
            "INSERT INTO patients (id, clinic_id, name, phone, created_at) VALUES "
            "('00000000-0000-4000-8000-000000000002', '00000000-0000-4000-8000-000000000001', "
            "'Asha', '9876543210', '2020-01-01T00:00:00.000Z')"}) {
        if (auto r = c.execute(sql); !r) return std::move(r).err();
      }
      // The date is bound rather than fixed: the local day number of now, plus one, written as
      // text. The test therefore works on whatever day it runs.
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
  // Port 0 lets the system choose a free port. The acceptor stays open until the test ends, so the
  // port is still taken when run_server tries it.
  boost::asio::ip::tcp::acceptor taken(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
  core::settings s;
  s.data_dir = dir.path() / "data";
  s.web_dir = dir.path() / "web";
  s.port = taken.local_endpoint().port();
  s.reminder_time = "00:00";
  EXPECT_EQ(run_server(s), 2);

  auto db = store::database::open(dir.path() / "data" / "veltrano.db", 1);
  ASSERT_TRUE(db.ok());
  // Claims are counted as well as logs, so a send that was only begun would also show.
  EXPECT_EQ(count(**db, "scheduled_send_claims"), 0);
  EXPECT_EQ(count(**db, "message_logs"), 0);
}

// Port 0 could be bound without trouble, so the site address is what causes the refusal. The data
// folder not existing afterwards shows that the settings are judged before anything is created on
// disk.
TEST(start_up, an_https_site_without_a_trusted_proxy_is_refused_before_the_port_is_taken) {
  testkit::temp_dir dir;
  core::settings s;
  s.data_dir = dir.path() / "data";
  s.web_dir = dir.path();
  s.port = 0;
  s.site_url = "https://clinic.example.com";
  EXPECT_EQ(run_server(s), 2);
  EXPECT_FALSE(std::filesystem::exists(s.data_dir));
}

// The acceptor closes on return, so nothing holds the port afterwards: it was free a moment ago,
// but it is not reserved. Use the number soon.
int free_port() {
  boost::asio::io_context io;
  boost::asio::ip::tcp::acceptor a(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
  return a.local_endpoint().port();
}

// The built server, started on `data` with its output in `log`.
pid_t start_server(const std::filesystem::path& data, const std::filesystem::path& web, int port,
                   const std::filesystem::path& log) {
  // /proc/self/exe is Linux's link to the running program; the server binary is expected in the
  // same folder as this test.
  const auto binary =
      std::filesystem::read_symlink("/proc/self/exe").parent_path() / "veltrano-server";
  EXPECT_TRUE(std::filesystem::exists(binary)) << binary << " is not built";
  std::vector<std::string> args = {binary.string(),
                                   "--data",
                                   data.string(),
                                   "--web",
                                   web.string(),
                                   "--port",
                                   std::to_string(port),
                                   "--threads",
                                   "1"};
  // These pointers lead into the strings of `args`, so `args` must not change or go away before
  // the spawn. The closing null marks the end of the list.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  // Order matters: descriptor 1 is opened on the log first, then 2 is made a copy of it. Both
  // outputs land in one file, which the tests compare as a whole.
  posix_spawn_file_actions_addopen(&files, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&files, 1, 2);
  pid_t pid = -1;
  EXPECT_EQ(posix_spawn(&pid, binary.c_str(), &files, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&files);
  // The child now belongs to the caller, who has to collect it; exit_status does that.
  return pid;
}

// Whether the server on `port` answers a request within the time given.
bool answers(int port, std::chrono::seconds within) {
  namespace http = boost::beast::http;
  const auto until = std::chrono::steady_clock::now() + within;
  while (std::chrono::steady_clock::now() < until) {
    // While the server is still starting, connecting throws; the catch waits 50 ms and a new
    // attempt is made with a new socket. The deadline is looked at between attempts only.
    try {
      boost::asio::io_context io;
      boost::asio::ip::tcp::socket socket(io);
      socket.connect(
          {boost::asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)});
      http::request<http::empty_body> req{http::verb::get, "/rest/v1/", 11};
      req.set(http::field::host, "127.0.0.1");
      http::write(socket, req);
      boost::beast::flat_buffer buffer;
      http::response<http::string_body> res;
      http::read(socket, buffer, res);
      // A refusal such as 401 counts as an answer, since the server is up. A status of 500 or more
      // gives false at once, without another try.
      return res.result_int() < 500;
    } catch (const std::exception&) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  return false;
}

// The exit status of `pid` once it ends within the time given; nullopt (and killed) if not.
std::optional<int> exit_status(pid_t pid, std::chrono::seconds within) {
  const auto until = std::chrono::steady_clock::now() + within;
  int status = 0;
  // With WNOHANG, waitpid gives 0 as long as the child runs and its pid once it has ended, which
  // also collects it.
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= until) {
      // After the kill, the blocking waitpid collects the child, so none is left behind as a
      // zombie.
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // This is the raw wait status, not the exit code. Callers take it apart with WIFEXITED and
  // WEXITSTATUS, which also tell an exit from a death by signal.
  return status;
}

std::string text_of(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

TEST(start_up, a_data_folder_serves_one_server_at_a_time_and_is_free_again_once_it_is_killed) {
  testkit::temp_dir dir;
  const auto data = dir.path() / "data";
  const auto web = dir.path() / "web";
  std::filesystem::create_directories(web);
  const int first_port = free_port();
  const pid_t first = start_server(data, web, first_port, dir.path() / "first.log");
  // Waiting for an answer makes sure that the first server holds the folder before the second one
  // is started.
  ASSERT_TRUE(answers(first_port, std::chrono::seconds(60))) << text_of(dir.path() / "first.log");

  // The second server gets a port of its own, so the shared folder is the only thing in its way.
  const pid_t second = start_server(data, web, free_port(), dir.path() / "second.log");
  const auto second_status = exit_status(second, std::chrono::seconds(30));
  ASSERT_TRUE(second_status.has_value()) << "the second server did not stop";
  EXPECT_TRUE(WIFEXITED(*second_status) && WEXITSTATUS(*second_status) != 0) << *second_status;
  // The whole log is compared, so any other output before the refusal fails the test. The message
  // has to name the first server's process id.
  EXPECT_EQ(text_of(dir.path() / "second.log"),
            "veltrano-server: the data folder " + data.string() +
                " is in use by another veltrano-server (process " + std::to_string(first) +
                "); one data folder serves one server at a time: stop that one first, or give "
                "this one another folder with --data\n");
  // The refused start must not have disturbed the server already running.
  EXPECT_TRUE(answers(first_port, std::chrono::seconds(5)));

  // Another folder holding a hard link of the first's database: the same file.
  const auto linked = dir.path() / "linked";
  std::filesystem::create_directories(linked);
  // A hard link gives one file two names in two folders, so neither the folder nor the path shows
  // that the database is in use.
  std::filesystem::create_hard_link(data / "veltrano.db", linked / "veltrano.db");
  const pid_t on_link = start_server(linked, web, free_port(), dir.path() / "linked.log");
  const auto link_status = exit_status(on_link, std::chrono::seconds(30));
  ASSERT_TRUE(link_status.has_value()) << "the server on the hard link did not stop";
  EXPECT_TRUE(WIFEXITED(*link_status) && WEXITSTATUS(*link_status) == 2) << *link_status;
  EXPECT_EQ(text_of(dir.path() / "linked.log"),
            "veltrano-server: the database " + (linked / "veltrano.db").string() +
                " is in use by another veltrano-server under another of its names (a hard link "
                "in another folder); one database serves one server at a time: stop that one "
                "first, or give this one a folder of its own with --data\n");
  EXPECT_TRUE(answers(first_port, std::chrono::seconds(5)));

  // SIGKILL cannot be caught, so the first server gets no chance to tidy up. The third can start
  // only if the hold on the folder ends with the process. Waiting for the exit first makes sure
  // the old process is gone.
  kill(first, SIGKILL);
  ASSERT_TRUE(exit_status(first, std::chrono::seconds(30)).has_value());
  const int third_port = free_port();
  const pid_t third = start_server(data, web, third_port, dir.path() / "third.log");
  EXPECT_TRUE(answers(third_port, std::chrono::seconds(60))) << text_of(dir.path() / "third.log");
  kill(third, SIGKILL);
  EXPECT_TRUE(exit_status(third, std::chrono::seconds(30)).has_value());
}

}  // namespace
}  // namespace veltrano::app
