/*
 * Turns HTTP requests under /storage/v1/object/ into calls on the storage service and its results
 * into responses. dispatch picks the operation from the word after the prefix and from the method:
 * public reads are answered first, and everything else has to get past the caller check. The
 * handlers test only the shape of a request, such as header values and JSON types, and pass the
 * service's refusals on unchanged.
 */
#include "storage/routes.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

#include "core/bounded_json.h"
#include "storage/buckets.h"

namespace veltrano::storage {

namespace {

constexpr std::string_view object_prefix = "/storage/v1/object/";
constexpr std::size_t json_body_limit = 1 << 20;
constexpr std::size_t max_remove_paths = 1000;

http::response answer(const core::error& e) {
  return http::response::from_error(e);
}

http::response method_not_allowed() {
  return answer(core::error{405, "405", "Method not allowed."});
}

// "{bucket}/{path}" split at the first '/'; the path may be empty.
std::pair<std::string, std::string> split_bucket(std::string_view rest) {
  const auto slash = rest.find('/');
  // "xrays/p1/a.png" gives "xrays" and "p1/a.png"; "xrays" alone gives an empty path.
  if (slash == std::string_view::npos) return {std::string(rest), ""};
  return {std::string(rest.substr(0, slash)), std::string(rest.substr(slash + 1))};
}

core::result<nlohmann::json> json_body(const http::request& req) {
  // Measured before parsing, so an oversized body costs no parsing work.
  if (req.body.size() > json_body_limit) return core::payload_too_large();
  auto parsed = core::parse_json(req.body, "The request body must be a JSON object.");
  if (!parsed.ok()) return parsed.err();
  nlohmann::json body = std::move(parsed).value();
  // The handlers look members up by name, which the JSON library permits on an object but answers
  // with an exception on an array or a number.
  if (!body.is_object()) {
    return core::bad_request("The request body must be a JSON object.");
  }
  return body;
}

// Stored files are patients' X-rays and papers as often as a clinic's logo: no shared cache
// (a proxy, a CDN) may keep one, whatever the uploader asked for; the browser still may.
std::string private_cache(std::string_view stored) {
  // "public, max-age=3600" becomes "private, max-age=3600", and an empty value becomes just
  // "private".
  std::string out = "private";
  while (!stored.empty()) {
    const auto comma = stored.find(',');
    std::string_view directive = stored.substr(0, comma);
    stored = comma == std::string_view::npos ? std::string_view() : stored.substr(comma + 1);
    while (!directive.empty() && directive.front() == ' ') directive.remove_prefix(1);
    while (!directive.empty() && directive.back() == ' ') directive.remove_suffix(1);
    std::string lower(directive);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // Compared in lower case, so "Public" is dropped as well; the directives that are kept go out
    // in their original spelling.
    if (lower.empty() || lower == "public" || lower == "private") continue;
    out += ", ";
    out += directive;
  }
  return out;
}

bool reads(const http::request& req) {
  return req.method == "GET" || req.method == "HEAD";
}

http::response file_answer(const core::result<public_file>& found) {
  if (!found) return answer(found.err());
  http::response res;
  // The response carries the file's path, not its bytes.
  res.file_path = found->file.string();
  res.headers.set("Content-Type", found->content_type);
  res.headers.set("Cache-Control", private_cache(found->cache_control));
  // Keeps browsers from guessing another type than the stored one, which would undo the choice
  // between inline and attachment.
  res.headers.set("X-Content-Type-Options", "nosniff");
  if (found->attachment) res.headers.set("Content-Disposition", "attachment");
  return res;
}

http::response upload(service& files, const http::request& req,
                      const std::optional<auth::claims>& who, std::string_view rest) {
  auto [bucket, path] = split_bucket(rest);
  upload_request up;
  up.bucket = std::move(bucket);
  up.path = std::move(path);
  up.content_type = std::string(req.headers.get("content-type").value_or(""));
  up.cache_control = std::string(req.headers.get("cache-control").value_or(""));
  const auto upsert = req.headers.get("x-upsert").value_or("false");
  // Only the exact lower-case words pass; a missing header counts as false, and anything else is
  // refused before the service is called.
  if (upsert != "true" && upsert != "false") {
    return answer(core::bad_request("x-upsert must be true or false."));
  }
  up.upsert = upsert == "true";
  up.body = req.body;
  if (auto st = files.upload(who, up); !st) return answer(st.err());
  return http::response::json(200, {{"Key", up.bucket + "/" + up.path}});
}

http::response remove(service& files, const http::request& req,
                      const std::optional<auth::claims>& who, std::string_view bucket) {
  auto body = json_body(req);
  if (!body) return answer(body.err());
  // On a missing member this lookup adds a null, which then fails the array test and answers 400.
  const auto& prefixes = (*body)["prefixes"];
  // Every element must be a string, because the conversion to a vector of strings below throws on
  // any other type.
  if (!prefixes.is_array() || prefixes.size() > max_remove_paths ||
      !std::all_of(prefixes.begin(), prefixes.end(),
                   [](const nlohmann::json& p) { return p.is_string(); })) {
    return answer(core::bad_request("prefixes must be a list of file paths (at most 1000)."));
  }
  auto removed = files.remove(who, bucket, prefixes.get<std::vector<std::string>>());
  if (!removed) return answer(removed.err());
  return http::response::json(200, *removed);
}

http::response list(service& files, const http::request& req,
                    const std::optional<auth::claims>& who, std::string_view bucket) {
  auto body = json_body(req);
  if (!body) return answer(body.err());
  list_request lr;
  lr.bucket = std::string(bucket);
  // These lookups add a null for a missing member, so absent and null are treated alike. The
  // earlier references stay valid, since the library keeps an object's members in a map.
  const auto& prefix = (*body)["prefix"];
  const auto& limit = (*body)["limit"];
  const auto& offset = (*body)["offset"];
  // A limit of 1.5 or "10" is refused here instead of being converted.
  if (!(prefix.is_null() || prefix.is_string()) ||
      !(limit.is_null() || limit.is_number_integer()) ||
      !(offset.is_null() || offset.is_number_integer())) {
    return answer(core::bad_request("prefix must be text; limit and offset whole numbers."));
  }
  // A value not given leaves the default of list_request in place.
  if (prefix.is_string()) lr.prefix = prefix.get<std::string>();
  if (limit.is_number_integer()) lr.limit = limit.get<std::int64_t>();
  if (offset.is_number_integer()) lr.offset = offset.get<std::int64_t>();
  auto found = files.list(who, lr);
  if (!found) return answer(found.err());
  return http::response::json(200, *found);
}

http::response dispatch(service& files, const http::request& req) {
  std::string_view path = req.path;
  if (!path.starts_with(object_prefix)) return answer(core::not_found());
  std::string_view rest = path.substr(object_prefix.size());
  if (rest.starts_with("public/")) {
    // HEAD is let through with GET here and for signed-in reads; other methods get 405.
    if (!reads(req)) return method_not_allowed();
    auto [bucket, path] = split_bucket(rest.substr(7));
    return file_answer(files.open_public(bucket, path));
  }

  // Comes after the public branch, so public files need no token, and before all the others, so a
  // refused token ends the request before its body is parsed.
  auto who = files.caller(req.bearer_token());
  if (!who) return answer(who.err());
  if (rest.starts_with("authenticated/")) {
    if (!reads(req)) return method_not_allowed();
    auto [bucket, path] = split_bucket(rest.substr(14));
    return file_answer(files.open_signed_in(*who, bucket, path));
  }
  if (rest.starts_with("list/")) {
    if (req.method != "POST") return method_not_allowed();
    return list(files, req, *who, rest.substr(5));
  }
  // What is left names a bucket directly: POST takes "{bucket}/{path}", and DELETE takes the
  // bucket alone.
  if (req.method == "POST") return upload(files, req, *who, rest);
  if (req.method == "DELETE") {
    // The paths to remove come in the body, so a DELETE with a path in the address is answered as
    // not found.
    if (rest.find('/') != std::string_view::npos) return answer(core::not_found());
    return remove(files, req, *who, rest);
  }
  return method_not_allowed();
}

}  // namespace

void register_routes(http::router& routes, service& files) {
  // The handler keeps a reference to the service, which must therefore outlive the router's use of
  // it.
  auto handler = [&files](const http::request& req) { return dispatch(files, req); };
  // Uploads and removals write files and rows: off the event loops.
  routes.add("/storage/v1", handler, json_body_limit, http::placement::reads_on_loop);
  for (const auto& b : buckets()) {
    // Upload addresses begin with the bucket's name and carry files larger than the 1 MiB allowed
    // for JSON, so each is registered with its bucket's own limit, such as 10 MiB for "xrays".
    routes.add(std::string(object_prefix) + b.name, handler, b.size_limit,
               http::placement::reads_on_loop);
  }
}

}  // namespace veltrano::storage
