#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "http/message.h"

namespace veltrano::http {

enum class content_coding { identity, gzip, br };

// The coding to answer with, from an Accept-Encoding value: Brotli before gzip when both are
// acceptable, identity when neither is (a coding with q=0 is refused).
content_coding choose_coding(std::string_view accept_encoding);

// The Content-Encoding token of a coding ("br", "gzip"; empty for identity).
std::string_view coding_token(content_coding c);

// Text formats gain from compression; images, fonts, video and archives are compressed already.
bool is_compressible_type(std::string_view content_type);

enum class compression_effort { fast, best };

// `data` compressed with `c` (not identity); nullopt when the library fails.
std::optional<std::string> compress(std::string_view data, content_coding c,
                                    compression_effort effort);

// A JSON answer compressed with `c` (not identity) at the effort its size allows: tighter
// for the answers of up to some megabytes, fast for the largest; nullopt when the library fails.
std::optional<std::string> compress_json_answer(std::string_view data, content_coding c);

// Compresses a JSON answer held in memory when the client accepts it and it is large enough to
// gain from it; sets Content-Encoding and Vary. Answers that are already encoded, carry no
// body or are not JSON are left as they are.
void compress_answer(const request& req, response& res);

// Adds "Accept-Encoding" to the answer's Vary header unless it is named there already.
void add_vary_accept_encoding(response& res);

}  // namespace veltrano::http
