/*
 * Stands in for a real provider by recording each message as a JSON file. A send writes a
 * temporary file, renames it to its final name and returns a receipt built from the same id.
 */
#include "outbound/whatsapp_log.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "core/log.h"
#include "outbound/private_file.h"
#include "outbound/whatsapp_http.h"

namespace veltrano::outbound {
namespace {

// The detail, which can hold paths, goes to the log only; the caller gets a general 502.
core::error failed(const std::string& detail) {
  core::log_error("whatsapp log: " + detail);
  return {502, "502", "The message could not be recorded."};
}

}  // namespace

whatsapp_log::whatsapp_log(std::filesystem::path dir) : dir_(std::move(dir)) {}

core::result<whatsapp_receipt> whatsapp_log::send(const whatsapp_message& message) {
  std::error_code ec;
  std::filesystem::create_directories(dir_, ec);
  if (ec) return failed("folder " + dir_.string() + ": " + ec.message());

  // The process id and the sequence keep names apart when two sends share a time stamp.
  std::string id = file_stamp(std::chrono::system_clock::now()) + "-" + std::to_string(::getpid()) +
                   "-" + std::to_string(++sequence_);
  std::string text = whatsapp_body(message).dump(2) + "\n";

  // Written under a hidden name and renamed into place, so a reader never sees half a file.
  std::filesystem::path tmp = dir_ / (".tmp-" + id);
  if (auto failure = write_new_private_file(tmp, text)) return failed(*failure);
  std::filesystem::rename(tmp, dir_ / (id + ".json"), ec);
  // The temporary file is removed so that a failed rename leaves nothing behind.
  if (ec) {
    ::unlink(tmp.c_str());
    return failed("rename: " + ec.message());
  }
  core::log_info("whatsapp: recorded a \"" + message.template_name + "\" message");
  // The receipt id is the file name without .json, prefixed with "log-", so a receipt leads back
  // to its file.
  return whatsapp_receipt{"log-" + id, 0.0};
}

}  // namespace veltrano::outbound
