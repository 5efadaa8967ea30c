// Measures the embedded web files: perfect-hash lookups per second, scheme answers per second
// and Brotli decompression throughput of the largest file. Not a test: it prints figures.
#include <chrono>
#include <cstdio>

#include "framework/path_hash.h"
#include "framework/scheme_handler.h"
#include "src/context/embedded_file_provider.h"
#include "src/context/web_files.h"

namespace {

using Clock = std::chrono::steady_clock;

// Elapsed time as fractional seconds. The steady clock never goes backwards, so an adjustment of
// the system time cannot distort a figure.
double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main() {
  const veltrano::framework::EmbeddedFileTable& table = veltrano::generated::web_files();
  const veltrano::context::EmbeddedFileProvider provider(table);
  std::size_t stored_total = 0;
  // The search starts from row 0, so the table must hold at least one row; the modulo in the
  // lookup loop needs that too.
  const veltrano::framework::EmbeddedFileRow* largest = &table.rows[0];
  for (const auto& row : table.rows) {
    stored_total += row.body_length;
    // Compares stored (compressed) lengths, and the strict comparison keeps the first of equal
    // rows.
    if (row.body_length > largest->body_length) largest = &row;
  }
  std::printf("embedded files: %zu, stored %zu bytes\n", table.rows.size(), stored_total);

  std::size_t found = 0;
  const std::size_t lookups = 5'000'000;
  auto start = Clock::now();
  for (std::size_t i = 0; i < lookups; ++i) {
    const auto& wanted = table.rows[i % table.rows.size()];
    const auto row = veltrano::framework::candidate_row(table.displacements, table.rows.size(),
                                                        table.hash_key, wanted.path_text());
    // The hash yields only a candidate, so a hit also needs the path comparison, as in find_file.
    // Printing the count keeps the lookups from being optimised away.
    found += row && table.rows[*row].path_text() == wanted.path_text() ? 1 : 0;
  }
  double elapsed = seconds_since(start);
  std::printf("path lookups: %.1f million per second (%zu of %zu found)\n", lookups / elapsed / 1e6,
              found, lookups);

  const std::size_t answers = 20'000;
  start = Clock::now();
  std::size_t answered = 0;
  for (std::size_t i = 0; i < answers; ++i) {
    answered +=
        veltrano::framework::answer_scheme_request(provider, {}, "veltrano://localhost/patients")
            .body.size();
  }
  elapsed = seconds_since(start);
  std::printf("scheme answers (a route falling back to the entry page): %.0f per second\n",
              answers / elapsed);

  const int rounds = 5;
  std::size_t unpacked = 0;
  start = Clock::now();
  for (int i = 0; i < rounds; ++i) {
    // Each round goes through the provider, so the time includes the lookup and the buffer's
    // allocation besides the decompression.
    const auto body = provider.find_file(largest->path_text());
    unpacked += body ? body->size() : 0;
  }
  elapsed = seconds_since(start);
  // The unpacked total covers all rounds: 1,000,000 bytes a round gives 5,000,000, which in 0.05 s
  // prints as 100 MB/s and 10 ms per request.
  std::printf(
      "largest file %.*s: %llu bytes stored, %zu unpacked; decompression %.1f MB/s "
      "(%.2f ms per request)\n",
      static_cast<int>(largest->path_length), largest->path,
      static_cast<unsigned long long>(largest->body_length), unpacked / rounds,
      unpacked / elapsed / 1e6, elapsed / rounds * 1e3);
  // Exits with 1 when every scheme answer came back with an empty body.
  return answered > 0 ? 0 : 1;
}
