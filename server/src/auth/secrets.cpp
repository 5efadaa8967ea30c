/*
 * Supplies server secrets, including the one that signs access tokens. A configured value is used
 * as it is, without touching the disk; otherwise the secret lives in a file under the data folder,
 * created on the first call. The creating call reads the file back instead of returning what it
 * generated, so it takes its value by the same route as later calls.
 */
#include "auth/secrets.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "auth/crypto.h"

namespace veltrano::auth {
namespace {

bool valid_name(std::string_view name) {
  // The name becomes a path component: without '/' and '.' it cannot leave the folder, nor match a
  // temporary file, whose name starts with a dot.
  if (name.empty() || name.size() > 64) return false;
  for (char c : name) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
  }
  return true;
}

core::result<std::string> read_secret(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return core::internal("cannot read secret file " + file.string());
  std::ostringstream ss;
  ss << in.rdbuf();
  std::string v = ss.str();
  while (!v.empty() && (v.back() == '\n' || v.back() == '\r' || v.back() == ' ')) v.pop_back();
  if (v.empty()) return core::internal("secret file " + file.string() + " is empty");
  return v;
}

core::status write_file(const std::filesystem::path& file, const std::string& text) {
  // Mode 0600 applies from creation on, and O_EXCL makes an existing path an error.
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return core::internal("cannot create " + file.string() + ": " + std::strerror(errno));
  // A short write counts as a failure. The data is flushed before the caller links the file under
  // its final name.
  bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
            ::fsync(fd) == 0;
  ::close(fd);
  if (!ok) {
    ::unlink(file.c_str());
    return core::internal("cannot write " + file.string());
  }
  return core::ok_v;
}

}  // namespace

core::result<std::string> load_or_create_secret(const core::settings& settings) {
  if (!settings.jwt_secret.empty()) return settings.jwt_secret;
  return server_secret(settings.data_dir, "jwt_secret");
}

core::result<std::string> server_secret(const std::filesystem::path& data_dir,
                                        std::string_view name) {
  if (!valid_name(name)) return core::internal("invalid secret name");
  std::filesystem::path dir = data_dir / "secrets";
  std::filesystem::path file = dir / std::string(name);
  std::error_code ec;
  // A failed lookup counts as absent; if the file is there after all, link reports EEXIST and it
  // is read.
  if (std::filesystem::exists(file, ec)) return read_secret(file);

  std::filesystem::create_directories(dir, ec);
  if (ec) return core::internal("cannot create " + dir.string() + ": " + ec.message());
  ::chmod(dir.c_str(), 0700);

  // Written under a private name and linked into place: a reader never sees a partial
  // file, and when two callers race the second link fails and both read the winner.
  std::filesystem::path tmp = dir / ("." + std::string(name) + ".tmp-" + to_hex(random_bytes(8)));
  auto written = write_file(tmp, to_hex(random_bytes(32)) + "\n");
  if (!written) return written.err();
  int rc = ::link(tmp.c_str(), file.c_str());
  // Saved first, because unlink may overwrite errno.
  int err = errno;
  ::unlink(tmp.c_str());
  if (rc != 0 && err != EEXIST) {
    return core::internal("cannot create " + file.string() + ": " + std::strerror(err));
  }
  return read_secret(file);
}

}  // namespace veltrano::auth
