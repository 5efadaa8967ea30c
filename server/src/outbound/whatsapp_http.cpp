/*
 * Sends a WhatsApp message as one HTTP POST and reads the receipt from the answer. The message
 * becomes JSON, libcurl posts it on a fresh handle, and collect gathers the answer up to a limit.
 * Transport errors and statuses outside 2xx become 502 errors, with the cause in the log;
 * otherwise the answer is parsed into a receipt. Calls share only the options.
 */
#include "outbound/whatsapp_http.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>

#include "core/bounded_json.h"
#include "core/log.h"
#include "outbound/curl_global.h"

namespace veltrano::outbound {
namespace {

// Provider answers are small; anything longer is cut, never buffered without bound.
constexpr std::size_t max_answer_bytes = 64 * 1024;

// Reports the full size even when bytes are dropped, because a smaller count makes libcurl abort
// the transfer. With 65000 bytes held and 1000 arriving, 536 are kept and 1000 reported.
size_t collect(char* data, size_t size, size_t count, void* user) {
  auto* out = static_cast<std::string*>(user);
  size_t n = size * count;
  if (out->size() < max_answer_bytes)
    out->append(data, std::min(n, max_answer_bytes - out->size()));
  return n;
}

core::error provider_failure(std::string message) {
  return {502, "502", std::move(message)};
}

}  // namespace

nlohmann::json whatsapp_body(const whatsapp_message& message) {
  nlohmann::json body = {
      {"to", message.to}, {"template", message.template_name}, {"variables", message.variables}};
  // The key is left out altogether when no sender is set, rather than sent as null.
  if (message.from) body["from"] = *message.from;
  return body;
}

whatsapp_receipt whatsapp_receipt_from(std::string_view answer_body) {
  whatsapp_receipt receipt;
  auto j = core::parse_json_or_discarded(answer_body);
  // Unparsable text and valid JSON such as a list both end here with an empty receipt; the message
  // still counts as sent.
  if (!j.is_object()) return receipt;
  // The order sets the preference: id wins over message_id, and an id that is not a string is
  // passed over.
  for (const char* key : {"id", "message_id"}) {
    auto it = j.find(key);
    if (it != j.end() && it->is_string()) {
      receipt.provider_message_id = it->get<std::string>();
      break;
    }
  }
  auto cost = j.find("cost");
  // A cost sent as text is ignored and the field keeps its default.
  if (cost != j.end() && cost->is_number()) receipt.cost = cost->get<double>();
  return receipt;
}

whatsapp_http::whatsapp_http(whatsapp_http_options options) : options_(std::move(options)) {
  init_curl_once();
}

core::result<whatsapp_receipt> whatsapp_http::send(const whatsapp_message& message) {
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) return provider_failure("The WhatsApp provider could not be reached.");
  std::string body = whatsapp_body(message).dump();
  std::string answer;

  curl_slist* raw_headers = curl_slist_append(nullptr, "Content-Type: application/json");
  std::string auth;
  if (!options_.token.empty()) {
    auth = "Authorization: Bearer " + options_.token;
    raw_headers = curl_slist_append(raw_headers, auth.c_str());
  }
  // From here the list is freed on each return path, and it must outlive the transfer because
  // libcurl does not copy it.
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(raw_headers,
                                                                      curl_slist_free_all);
  if (!headers) return provider_failure("The WhatsApp provider could not be reached.");

  CURL* h = curl.get();
  curl_easy_setopt(h, CURLOPT_URL, options_.url.c_str());
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
  // libcurl does not copy the posted data either, so body has to stay unchanged until the transfer
  // ends.
  curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.c_str());
  curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &answer);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, 10L);
  curl_easy_setopt(h, CURLOPT_TIMEOUT, options_.timeout_seconds);
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  // The bearer token must not follow a redirect to another host.
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);

  CURLcode rc = curl_easy_perform(h);
  if (rc != CURLE_OK) {
    core::log_error(std::string("whatsapp http: ") + curl_easy_strerror(rc));
    return provider_failure("The WhatsApp provider could not be reached.");
  }
  // libcurl reports success for an HTTP error answer too, so the status needs its own check. A
  // redirect, not being followed, also counts as refused.
  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  if (status < 200 || status > 299) {
    core::log_error("whatsapp http: provider answered " + std::to_string(status));
    return provider_failure("The WhatsApp provider refused the message (status " +
                            std::to_string(status) + ").");
  }
  return whatsapp_receipt_from(answer);
}

}  // namespace veltrano::outbound
