// Times the access-token check every request makes, for a token already seen on the thread:
// without session cutoffs (the bare check) and with them as the server runs it (a cutoff
// snapshot of 1,000 accounts, read from a store once), on several threads at once.
// usage: veltrano-bench-token SECONDS THREADS
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "auth/session_cutoffs.h"
#include "auth/token_signer.h"
#include "auth/token_verifier.h"

using namespace veltrano;

namespace {

// Gives thread time per check, not wall time per check: the elapsed time is multiplied by the
// thread count before it is divided by all checks done. Two threads that finish 10,000,000 checks
// between them in 1 s come out at 200 ns.
double ns_per_check(const auth::token_verifier& v, const std::string& jwt, double seconds,
                    int threads) {
  std::atomic<long> done{0};
  std::atomic<bool> failed{false};
  const auto start = std::chrono::steady_clock::now();
  const auto until = start + std::chrono::duration<double>(seconds);
  std::vector<std::thread> pool;
  for (int k = 0; k < threads; ++k)
    pool.emplace_back([&] {
      long n = 0;
      while (std::chrono::steady_clock::now() < until) {
        // The clock is read once per 1,000 checks so that its cost hardly shows in the result.
        for (int i = 0; i < 1000; ++i)
          if (!v.verify(jwt).ok()) failed = true;
        n += 1000;
      }
      // Each thread counts in its own variable and adds once at the end; an atomic add per check
      // would time the threads' contention instead.
      done += n;
    });
  for (auto& t : pool) t.join();
  if (failed) std::fprintf(stderr, "a check failed\n");
  // Taken after the joins, because threads finish their last batch past the deadline and those
  // checks are counted too.
  const double elapsed =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return elapsed * 1e9 * threads / static_cast<double>(done.load());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return std::fprintf(stderr, "usage: %s SECONDS THREADS\n", argv[0]), 2;
  const double seconds = std::stod(argv[1]);
  const int threads = std::stoi(argv[2]);
  const std::string secret = "bench-secret-bench-secret-bench-secret-0123";
  const auto now_ms = [] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
  };
  const std::int64_t now = now_ms() / 1000;
  const std::string jwt = auth::token_signer(secret).sign(
      {"bench-user", "bench@veltrano.local", now + 3600, now_ms(), "bench-session"}, now);

  // The accounts are ended-0 to ended-999, so bench-user has no cutoff and its token still passes.
  auth::session_cutoffs cutoffs(
      [&](std::int64_t) -> core::result<std::vector<std::pair<std::string, auth::session_cutoff>>> {
        std::vector<std::pair<std::string, auth::session_cutoff>> rows;
        for (int i = 0; i < 1000; ++i)
          rows.emplace_back("ended-" + std::to_string(i), auth::session_cutoff{now_ms(), ""});
        return rows;
      },
      now_ms, std::chrono::hours(1));
  const auth::token_verifier bare(secret);
  const auth::token_verifier with_cutoffs(secret, &cutoffs);
  // C++ leaves the order of the two measurements open, but they do not overlap.
  std::printf("token check, %d threads: bare %.1f ns, with session cutoffs %.1f ns\n", threads,
              ns_per_check(bare, jwt, seconds, threads),
              ns_per_check(with_cutoffs, jwt, seconds, threads));
  return 0;
}
