// Runs the reads the REST engine compiles for a few queries straight on SQLite, in-process
// (scope, compile, run, JSON answer), so the server's HTTP throughput can be compared with the bare
// query cost. usage: veltrano-bench-direct DB USER_ID SECONDS THREADS TABLE QUERY [TABLE QUERY]...
// (VELTRANO_BENCH_PLAIN=1: without the substring index and per-read embed lookups)
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "auth/token_verifier.h"
#include "catalog/catalog.h"
#include "http/message.h"
#include "rest/query_checker.h"
#include "rest/query_parser.h"
#include "rest/sql_compiler.h"
#include "rest/table_reader.h"
#include "rules/scope.h"
#include "store/database.h"

using namespace veltrano;

int main(int argc, char** argv) {
  if (argc < 7 || (argc - 5) % 2 != 0) {
    std::fprintf(stderr, "usage: %s DB USER_ID SECONDS THREADS TABLE QUERY [TABLE QUERY]...\n",
                 argv[0]);
    return 2;
  }
  const std::string user_id = argv[2];
  const double seconds = std::stod(argv[3]);
  const int threads = std::stoi(argv[4]);
  auto db = store::database::open(argv[1], threads);
  if (!db) return std::fprintf(stderr, "open: %s\n", db.err().message.c_str()), 1;
  auto schema = (*db)->read([](store::connection& c) { return catalog::catalog::load(c); });
  if (!schema) return std::fprintf(stderr, "catalog: %s\n", schema.err().message.c_str()), 1;
  auth::claims who{user_id, "", 0};
  // VELTRANO_BENCH_PLAIN: every read as one plain statement (no substring index, embeds per row).
  const rest::read_paths paths =
      std::getenv("VELTRANO_BENCH_PLAIN") ? rest::read_paths{false, false} : rest::read_paths{};

  for (int i = 5; i + 1 < argc; i += 2) {
    const std::string table = argv[i], query = argv[i + 1];
    auto params = http::parse_query(query);
    if (!params) return std::fprintf(stderr, "bad query %s\n", query.c_str()), 1;
    auto tree = rest::parse_query_tree(*params);
    auto t = rest::find_table(*schema, table);
    if (!tree || !t) return std::fprintf(stderr, "bad table or query %s\n", query.c_str()), 1;
    auto checked = rest::check_query(*schema, **t, *tree);
    if (!checked) return std::fprintf(stderr, "check: %s\n", checked.err().message.c_str()), 1;

    if (std::getenv("VELTRANO_BENCH_SQL")) {
      auto sql = (*db)->read([&](store::connection& c) -> core::result<std::string> {
        auto sc = rules::resolve_scope(c, *schema, who);
        if (!sc) return sc.err();
        auto st = rest::compile_read(*checked, *sc);
        if (!st) return st.err();
        return st->sql;
      });
      if (sql) std::fprintf(stderr, "%s\n", sql->c_str());
    }
    std::atomic<long> done{0};
    std::atomic<bool> failed{false};
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    std::vector<std::thread> pool;
    for (int k = 0; k < threads; ++k) {
      pool.emplace_back([&] {
        // A reader of its own holding its snapshot, ended every 20 ms, as an event loop reads.
        auto next_end = std::chrono::steady_clock::now() + std::chrono::milliseconds(20);
        if (!(*db)->keep_reader_for_this_thread([] { return true; }).ok()) {
          failed = true;
          return;
        }
        while (std::chrono::steady_clock::now() < until) {
          if (std::chrono::steady_clock::now() >= next_end) {
            (*db)->end_held_snapshot();
            next_end += std::chrono::milliseconds(20);
          }
          // Per request, as the server does: resolve the caller's scope, compile, run and
          // write the answer's JSON.
          auto r = (*db)->read([&](store::connection& c) -> core::result<rest::read_answer> {
            auto s = rules::resolve_scope(c, *schema, who);
            if (!s) return s.err();
            return rest::run_read(c, *checked, *s, true, false, paths);
          });
          if (!r) {
            failed = true;
            return;
          }
          ++done;
        }
      });
    }
    for (auto& th : pool) th.join();
    if (failed)
      return std::fprintf(stderr, "query failed: %s %s\n", table.c_str(), query.c_str()), 1;
    std::printf("direct %-14s %10.0f queries/s  (%d threads)\n", table.c_str(), done / seconds,
                threads);
  }
  return 0;
}
