#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "framework/expected.h"

namespace veltrano::framework {

// A shell-style pattern over window and web-view labels: "*" and "**" match any run of
// characters, "?" one character, "[abc]", "[a-z]" and "[!abc]" one character of a set.
// Everything else matches itself, letter case significant.
class LabelPattern {
 public:
  static Expected<LabelPattern> parse(std::string_view text);

  bool matches(std::string_view label) const;
  const std::string& text() const { return text_; }

 private:
  struct Token {
    enum class Kind { literal, any_one, any_run, set };
    Kind kind = Kind::literal;
    char literal = 0;
    bool negated = false;
    std::vector<std::pair<char, char>> ranges;
  };

  static Token token_of(Token::Kind kind, char literal = 0) {
    Token token;
    token.kind = kind;
    token.literal = literal;
    return token;
  }

  LabelPattern(std::string text, std::vector<Token> tokens)
      : text_(std::move(text)), tokens_(std::move(tokens)) {}
  bool match_from(std::size_t token, std::string_view label) const;

  std::string text_;
  std::vector<Token> tokens_;
};

}  // namespace veltrano::framework
