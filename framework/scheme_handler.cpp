/*
 * Turns a request address into a file key and builds the answer from the file found under it.
 * requested_path reduces the address to a relative path, table_key adds the leading "/" for
 * lookups, and answer_scheme_request walks the fallbacks until one has a body. HTML pages also get
 * the security policy, extended with the hashes stored for the page that was found.
 */
#include "framework/scheme_handler.h"

#include <optional>

#include "framework/content_type.h"
#include "framework/text_encoding.h"

namespace veltrano::framework {

namespace {

std::string table_key(std::string_view path) {
  return "/" + std::string(path);
}

bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Adds the pages' script hashes to the policy's script-src directive, or adds the directive.
std::string policy_with_hashes(std::string policy, const std::vector<ContentSecurityHash>& hashes) {
  std::string sources;
  for (const auto& hash : hashes) {
    // Each source brings its own leading space, so the list can be appended or inserted as it is.
    if (hash.kind == ContentSecurityHash::script) sources += " " + std::string(hash.source());
  }
  const auto directive = policy.find("script-src");
  if (directive == std::string::npos) {
    if (!policy.empty() && policy.back() != ';') policy += ";";
    return policy + " script-src 'self'" + sources;
  }
  // The hashes go before the ";" that closes the directive, or at the end of the policy when it is
  // the last one.
  const auto end = policy.find(';', directive);
  policy.insert(end == std::string::npos ? policy.size() : end, sources);
  return policy;
}

}  // namespace

std::string requested_path(std::string_view address) {
  // Cutting before decoding keeps an encoded "%3F" as part of the path.
  if (const auto cut = address.find_first_of("?#"); cut != std::string_view::npos) {
    address = address.substr(0, cut);
  }
  std::string_view path;
  if (address.substr(0, app_scheme_prefix.size()) == app_scheme_prefix) {
    path = address.substr(app_scheme_prefix.size());
    if (!path.empty() && path.front() != '/') path = {};
  }
  if (!path.empty() && path.back() == '/') path.remove_suffix(1);
  std::string decoded = to_utf8_replacing_invalid(percent_decode(path));
  if (decoded.empty()) return "index.html";
  if (decoded.front() == '/') decoded.erase(0, 1);
  return decoded;
}

SchemeAnswer answer_scheme_request(const FileProvider& files, const SecuritySettings& security,
                                   std::string_view address) {
  const std::string path = requested_path(address);
  std::string found_key = table_key(path);
  std::optional<std::vector<std::uint8_t>> body = files.find_file(found_key);
  // For "docs/a" the keys tried are "/docs/a", "/docs/a.html", "/docs/a/index.html" and
  // "/index.html"; found_key ends on the one that had a body.
  for (const std::string& fallback :
       {path + ".html", path + "/index.html", std::string("index.html")}) {
    if (body) break;
    found_key = table_key(fallback);
    body = files.find_file(found_key);
  }

  SchemeAnswer answer;
  for (const auto& header : security.extra_response_headers) answer.headers.push_back(header);
  answer.headers.emplace_back("Access-Control-Allow-Origin", std::string(app_scheme_origin));
  // Reached only when the entry page is missing too; the headers added above still go out.
  if (!body) {
    answer.status = 404;
    answer.content_type = "text/plain";
    return answer;
  }
  answer.content_type = content_type_for(path, *body);
  // Testing the found key rather than the requested path gives "/about", served from
  // "/about.html", its policy as well.
  if (ends_with(found_key, ".html") && security.content_security_policy) {
    const std::string text = to_utf8_replacing_invalid(
        std::string_view(reinterpret_cast<const char*>(body->data()), body->size()));
    body->assign(text.begin(), text.end());
    answer.headers.emplace_back(
        "Content-Security-Policy",
        policy_with_hashes(*security.content_security_policy, files.hashes_for_page(found_key)));
  }
  answer.body = std::move(*body);
  return answer;
}

}  // namespace veltrano::framework
