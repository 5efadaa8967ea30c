/*
 * Sends mail by handing a formatted message to libcurl's SMTP client. A send derives the bare
 * sender address and a message id, formats the text, sets up a fresh handle and blocks until the
 * transfer ends. Only the atomic sequence changes between sends, so threads share no handle.
 */
#include "outbound/smtp_mailer.h"

#include <curl/curl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "outbound/curl_global.h"
#include "outbound/mail_text.h"

namespace veltrano::outbound {
namespace {

// A read position in text it does not own; the string must outlive the transfer.
struct upload {
  const std::string* text;
  size_t offset = 0;
};

// libcurl calls this repeatedly until it returns 0, which marks the end of the mail. A 100-byte
// text read through a 64-byte buffer gives 64, 36 and then 0.
size_t read_chunk(char* buffer, size_t size, size_t count, void* user) {
  auto* up = static_cast<upload*>(user);
  size_t room = size * count;
  size_t n = std::min(room, up->text->size() - up->offset);
  std::memcpy(buffer, up->text->data() + up->offset, n);
  up->offset += n;
  return n;
}

}  // namespace

smtp_mailer::smtp_mailer(smtp_options options) : options_(std::move(options)) {
  init_curl_once();
}

core::status smtp_mailer::send(const mail_message& message) {
  std::string from_address = envelope_address(options_.from);
  auto at = from_address.rfind('@');
  std::string domain = at == std::string::npos ? "localhost" : from_address.substr(at + 1);
  auto now = std::chrono::system_clock::now();
  std::string id =
      std::to_string(
          std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count()) +
      "." + std::to_string(::getpid()) + "." + std::to_string(++sequence_) + "@" + domain;
  // Must come before the envelope is built, since it also checks the recipient that goes into RCPT
  // below.
  auto text = format_mail(options_.from, message, now, id);
  if (!text) return text.err();

  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) return core::internal("smtp: curl_easy_init failed");
  std::string recipient = "<" + message.to + ">";
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> rcpt(
      curl_slist_append(nullptr, recipient.c_str()), curl_slist_free_all);
  if (!rcpt) return core::internal("smtp: out of memory");
  std::string mail_from = "<" + from_address + ">";
  upload up{&*text};

  CURL* h = curl.get();
  curl_easy_setopt(h, CURLOPT_URL, options_.url.c_str());
  curl_easy_setopt(h, CURLOPT_MAIL_FROM, mail_from.c_str());
  // libcurl copies string options but keeps only the pointer to this list and to the upload state,
  // so both must live until the transfer is over.
  curl_easy_setopt(h, CURLOPT_MAIL_RCPT, rcpt.get());
  curl_easy_setopt(h, CURLOPT_READFUNCTION, read_chunk);
  curl_easy_setopt(h, CURLOPT_READDATA, &up);
  curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
  // Keeps libcurl from using signals for timeouts, which would be unsound with several threads.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, 15L);
  curl_easy_setopt(h, CURLOPT_TIMEOUT, 60L);
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
  if (!options_.user.empty()) {
    curl_easy_setopt(h, CURLOPT_USERNAME, options_.user.c_str());
    curl_easy_setopt(h, CURLOPT_PASSWORD, options_.password.c_str());
    // The transfer fails if TLS cannot be set up, before the password is sent.
    curl_easy_setopt(h, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
  } else {
    // Without a login, TLS is used when the server offers it and the mail goes on in clear
    // otherwise.
    curl_easy_setopt(h, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_TRY));
  }
  CURLcode rc = curl_easy_perform(h);
  if (rc != CURLE_OK) {
    // curl's own text names the failure class only; the URL and credentials stay out.
    return core::error{502, "mail_failed",
                       std::string("The mail could not be sent: ") + curl_easy_strerror(rc) + "."};
  }
  return core::ok_v;
}

}  // namespace veltrano::outbound
