#pragma once

// Tokens of USDA text. Strings and asset paths arrive decoded; every token
// carries the line and column where it begins.

#include <cstddef>
#include <string>
#include <string_view>

namespace usd_reader::usda {

enum class TokenType { End, Identifier, Number, String, Asset, Path, Punct };

struct Token {
    TokenType type = TokenType::End;
    std::string text;
    std::size_t line = 1;
    std::size_t column = 1;

    bool is(char punct) const { return type == TokenType::Punct && text.size() == 1 && text[0] == punct; }
    bool is_identifier(std::string_view name) const { return type == TokenType::Identifier && text == name; }
};

class Lexer {
public:
    Lexer(std::string_view text, std::string file);

    const Token& peek();
    Token next();
    /// The token after the next one, for the few places that need two.
    const Token& peek_second();

    [[noreturn]] void fail(const Token& at, std::string what) const;
    [[noreturn]] void fail_here(std::string what) const;
    const std::string& file() const { return file_; }

private:
    Token lex();
    void skip_space_and_comments();
    Token lex_string(char quote);
    Token lex_asset();
    Token lex_number();
    char at(std::size_t offset = 0) const { return pos_ + offset < text_.size() ? text_[pos_ + offset] : '\0'; }
    void advance(std::size_t count = 1);

    std::string_view text_;
    std::string file_;
    std::size_t pos_ = 0;
    std::size_t line_ = 1;
    std::size_t column_ = 1;
    Token lookahead_[2];
    std::size_t buffered_ = 0;
};

}  // namespace usd_reader::usda
