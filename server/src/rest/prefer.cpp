/*
 * Splits the header at commas, trims spaces and tabs, and sets a flag for each token it knows.
 */
#include "rest/prefer.h"

namespace veltrano::rest {

prefer parse_prefer(std::string_view header) {
  prefer p;
  while (!header.empty()) {
    auto comma = header.find(',');
    std::string_view token = header.substr(0, comma);
    header = comma == std::string_view::npos ? std::string_view() : header.substr(comma + 1);
    while (!token.empty() && (token.front() == ' ' || token.front() == '\t'))
      token.remove_prefix(1);
    while (!token.empty() && (token.back() == ' ' || token.back() == '\t')) token.remove_suffix(1);
    // Tokens must match exactly, case included. The last return token wins:
    // "return=representation, return=minimal" leaves representation false.
    if (token == "return=representation") {
      p.representation = true;
    } else if (token == "return=minimal") {
      p.representation = false;
    } else if (token == "count=exact") {
      p.count_exact = true;
    } else if (token == "resolution=merge-duplicates") {
      p.merge_duplicates = true;
    }
  }
  return p;
}

}  // namespace veltrano::rest
