/*
 * Compiles a label pattern into a list of tokens once, then matches labels by walking that list
 * against the text. Matching works byte by byte and must use up the whole label.
 */
#include "framework/label_pattern.h"

namespace veltrano::framework {

Expected<LabelPattern> LabelPattern::parse(std::string_view text) {
  std::vector<Token> tokens;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // A run of stars becomes one token, which matches the same labels with less retrying.
    if (c == '*') {
      while (i + 1 < text.size() && text[i + 1] == '*') ++i;
      tokens.push_back(token_of(Token::Kind::any_run));
    } else if (c == '?') {
      tokens.push_back(token_of(Token::Kind::any_one));
    } else if (c == '[') {
      Token set = token_of(Token::Kind::set);
      std::size_t j = i + 1;
      if (j < text.size() && text[j] == '!') {
        set.negated = true;
        ++j;
      }
      const std::size_t first = j;
      // A "]" directly after the opening is a member, so "[]a]" holds "]" and "a".
      while (j < text.size() && (text[j] != ']' || j == first)) {
        const char low = text[j];
        // A dash just before the closing bracket is literal: "[a-]" holds "a" and "-".
        if (j + 2 < text.size() && text[j + 1] == '-' && text[j + 2] != ']') {
          if (text[j + 2] < low) {
            return Error{"invalid range in label pattern \"" + std::string(text) + "\""};
          }
          set.ranges.emplace_back(low, text[j + 2]);
          j += 3;
        } else {
          set.ranges.emplace_back(low, low);
          ++j;
        }
      }
      if (j >= text.size()) {
        return Error{"unclosed \"[\" in label pattern \"" + std::string(text) + "\""};
      }
      tokens.push_back(std::move(set));
      i = j;
    } else {
      tokens.push_back(token_of(Token::Kind::literal, c));
    }
  }
  return LabelPattern(std::string(text), std::move(tokens));
}

bool LabelPattern::matches(std::string_view label) const {
  return match_from(0, label);
}

bool LabelPattern::match_from(std::size_t token, std::string_view label) const {
  for (; token < tokens_.size(); ++token) {
    const Token& t = tokens_[token];
    if (t.kind == Token::Kind::any_run) {
      // Tries each length for the run, shortest first. For "main-*" and "main-2", skipping nothing
      // leaves "2" unmatched, and skipping one character succeeds. The loop includes the full
      // length, so a star can also match nothing at the end.
      for (std::size_t skip = 0; skip <= label.size(); ++skip) {
        if (match_from(token + 1, label.substr(skip))) return true;
      }
      return false;
    }
    if (label.empty()) return false;
    const char c = label.front();
    bool ok = true;
    if (t.kind == Token::Kind::literal) {
      ok = c == t.literal;
    } else if (t.kind == Token::Kind::set) {
      bool in_set = false;
      for (const auto& [low, high] : t.ranges) in_set = in_set || (c >= low && c <= high);
      ok = in_set != t.negated;
    }
    if (!ok) return false;
    label.remove_prefix(1);
  }
  return label.empty();
}

}  // namespace veltrano::framework
