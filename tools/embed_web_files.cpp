// Turns the built web client into C++ sources: veltrano-embed-web-files <folder> <out.cpp> <name>
#include <sodium.h>

#include <cstdio>
#include <fstream>

#include "tools/embedded_source_writer.h"
#include "tools/web_files_embedder.h"

namespace {

// Gives the first file whose path is exactly equal, or null. The pointer leads into the vector, so
// it holds only while the vector is not resized.
const veltrano::tools::WebFile* find(const std::vector<veltrano::tools::WebFile>& files,
                                     const std::string& path) {
  for (const auto& file : files) {
    if (file.path == path) return &file;
  }
  return nullptr;
}

// Returns the exit code, so main can report and leave in one statement.
int fail(const std::string& message) {
  std::fprintf(stderr, "veltrano-embed-web-files: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace veltrano::tools;
  if (argc != 4) return fail("usage: veltrano-embed-web-files <web folder> <output.cpp> <name>");
  // Comes before any hashing. A repeated call returns 1, so only a negative result is a failure.
  if (sodium_init() < 0) return fail("cannot initialise libsodium");

  std::string error;
  std::vector<WebFile> files = read_web_files(argv[1], error);
  if (!error.empty()) return fail(error);
  const WebFile* entry = find(files, "/index.html");
  if (!entry) return fail(std::string("no index.html in ") + argv[1]);

  // The script bundle as stored, then the service worker with CR LF read as LF.
  std::vector<std::string> hashes;
  const std::string bundle_path =
      module_script_path(std::string(entry->content.begin(), entry->content.end()));
  if (const WebFile* bundle = find(files, bundle_path); !bundle_path.empty() && bundle) {
    hashes.push_back(sha256_source(bundle->content));
  } else {
    std::fprintf(stderr,
                 "veltrano-embed-web-files: warning: the entry page names no module "
                 "script in the folder; no script-bundle hash\n");
  }
  // A missing worker only gives a warning, and the table is then written without its hash.
  if (const WebFile* worker = find(files, "/sw.js")) {
    hashes.push_back(sha256_source(with_lf_line_ends(worker->content)));
  } else {
    std::fprintf(stderr, "veltrano-embed-web-files: warning: no /sw.js; no service-worker hash\n");
  }

  // Comes after the hashes, which cover the plain content, because a browser checks a script as it
  // receives it and not as it is stored.
  if (!compress_all(files, error)) return fail(error);
  // Assigns each file its row and yields the displacement pairs that a lookup needs.
  const PerfectHash hash = build_perfect_hash(files);
  const std::string source = embedded_table_source(files, hash, hashes, argv[3]);

  const std::string output = argv[2];
  // The source goes to a neighbouring file first and is renamed when complete, so a failed write
  // leaves the earlier output as it was.
  const std::string temporary = output + ".part";
  {
    // The enclosing block closes the stream before the rename.
    std::ofstream out(temporary, std::ios::binary);
    out << source;
    if (!out) return fail("cannot write " + temporary);
  }
  if (std::rename(temporary.c_str(), output.c_str()) != 0) return fail("cannot write " + output);
  return 0;
}
