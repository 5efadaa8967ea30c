/*
 * Takes a page's message through parsing, shape checks, judgement and execution, and turns the
 * outcome of each stage into one JSON reply. The order matters: the command runs only after the
 * authority has accepted its key, labels and origin.
 */
#include "framework/command_bridge.h"

namespace veltrano::framework {

namespace {

std::string reply(const nlohmann::json& id, const Expected<nlohmann::json>& result) {
  nlohmann::json out = {{"kind", "reply"}, {"id", id}, {"ok", result.ok()}};
  if (result.ok()) {
    out["value"] = result.value();
  } else {
    out["error"] = result.error().message;
  }
  return out.dump();
}

}  // namespace

std::string CommandBridge::handle(const BridgeCall& call) const {
  // With exceptions turned off, malformed text yields a discarded value, which the next check
  // catches.
  const nlohmann::json message = nlohmann::json::parse(call.message, nullptr, false);
  if (message.is_discarded() || !message.is_object()) {
    return reply(nullptr, Error{"the message is not a JSON object"});
  }
  const nlohmann::json id = message.contains("id") ? message["id"] : nlohmann::json();
  // Without a usable id the reply carries null, so the page cannot match it to a pending call.
  if (!id.is_number_unsigned()) return reply(nullptr, Error{"the message has no numeric id"});
  if (!message.contains("cmd") || !message["cmd"].is_string()) {
    return reply(id, Error{"the message names no command"});
  }
  const std::string key = message["cmd"].get<std::string>();
  const auto judged =
      authority_.judge_request(key, call.window_label, call.webview_label, call.origin);
  if (!judged.ok()) return reply(id, judged.error());
  // Missing arguments become an empty object, but a value of another type is passed on as it is.
  const nlohmann::json args = message.contains("args") ? message["args"] : nlohmann::json::object();
  return reply(id, commands_.invoke(key, call, args));
}

}  // namespace veltrano::framework
