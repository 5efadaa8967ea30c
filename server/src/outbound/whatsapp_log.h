#pragma once

#include <atomic>
#include <filesystem>

#include "outbound/whatsapp_sender.h"

namespace veltrano::outbound {

// The local provider: records each message as one JSON file `<UTC time>-<sequence>.json` in
// `dir` and reports it sent at no cost. Files are readable by the server's user only, since
// messages carry sign-in codes.
class whatsapp_log : public whatsapp_sender {
 public:
  explicit whatsapp_log(std::filesystem::path dir);
  core::result<whatsapp_receipt> send(const whatsapp_message& message) override;

 private:
  std::filesystem::path dir_;
  std::atomic<unsigned> sequence_{0};
};

}  // namespace veltrano::outbound
