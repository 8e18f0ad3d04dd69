/*
 * Splits USDA text into tokens on demand, keeping the line and column for error messages. peek and
 * peek_second fill a buffer of two tokens from lex, and next hands them out in order. lex skips
 * blanks and comments, then picks the kind of token from its first characters. Strings and asset
 * paths are decoded here, whereas numbers are only marked off and left for the parser to check.
 * The position moves through advance alone, which keeps the line and column in step with it.
 */
#include "usda_lexer.hpp"

#include "usd_reader/error.hpp"

#include <fmt/format.h>
#include <utility>

namespace usd_reader::usda {
namespace {

bool is_identifier_start(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
// A colon may continue a name but not begin it, so `inputs:file` is one token.
bool is_identifier_char(char c) { return is_identifier_start(c) || (c >= '0' && c <= '9') || c == ':'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

Lexer::Lexer(std::string_view text, std::string file) : text_(text), file_(std::move(file)) {}

// Reports the position where the token begins, while fail_here reports where reading has got to,
// as for a bad escape in the middle of a string.
void Lexer::fail(const Token& at, std::string what) const {
    throw UsdaParseError(file_, at.line, at.column, std::move(what));
}

void Lexer::fail_here(std::string what) const { throw UsdaParseError(file_, line_, column_, std::move(what)); }

// The reference points into the buffer and is good until next() is called, which moves the tokens
// along. peek_second does not disturb it.
const Token& Lexer::peek() {
    if (buffered_ == 0) lookahead_[buffered_++] = lex();
    return lookahead_[0];
}

const Token& Lexer::peek_second() {
    peek();
    if (buffered_ == 1) lookahead_[buffered_++] = lex();
    return lookahead_[1];
}

// After the peek the buffer holds one or two tokens, so a second one has to move to the front
// before the count drops.
Token Lexer::next() {
    peek();
    Token token = std::move(lookahead_[0]);
    if (buffered_ == 2) lookahead_[0] = std::move(lookahead_[1]);
    --buffered_;
    return token;
}

void Lexer::advance(std::size_t count) {
    for (std::size_t i = 0; i < count && pos_ < text_.size(); ++i) {
        if (text_[pos_] == '\n') {
            ++line_;
            column_ = 1;
        } else {
            ++column_;
        }
        ++pos_;
    }
}

// The `#usda` header line is skipped here as well, since it starts like a comment.
void Lexer::skip_space_and_comments() {
    while (pos_ < text_.size()) {
        const char c = at();
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            advance();
        } else if (c == '#' || (c == '/' && at(1) == '/')) {
            while (pos_ < text_.size() && at() != '\n') advance();
        } else if (c == '/' && at(1) == '*') {
            // The start is remembered so that an unclosed comment is reported where it opens and
            // not at the end of the text.
            const std::size_t line = line_, column = column_;
            advance(2);
            while (pos_ < text_.size() && !(at() == '*' && at(1) == '/')) advance();
            if (pos_ >= text_.size()) throw UsdaParseError(file_, line, column, "unterminated comment");
            advance(2);
        } else {
            return;
        }
    }
}

Token Lexer::lex() {
    skip_space_and_comments();
    Token token;
    token.line = line_;
    token.column = column_;
    // The token still has its default type, End, and later calls give End again because the
    // position no longer moves.
    if (pos_ >= text_.size()) return token;
    const char c = at();
    if (c == '"' || c == '\'') return lex_string(c);
    if (c == '@') return lex_asset();
    // A sign or dot begins a number only if a digit, a dot, `i` or `n` follows, which covers
    // `-.5`, `-inf` and `-nan`. The dot in `.connect` comes out as punctuation.
    if (is_digit(c) || ((c == '-' || c == '+' || c == '.') && (is_digit(at(1)) || at(1) == '.' || at(1) == 'i' ||
                                                               at(1) == 'n')))
        return lex_number();
    if (is_identifier_start(c)) {
        token.type = TokenType::Identifier;
        const std::size_t start = pos_;
        while (is_identifier_char(at())) advance();
        token.text = std::string(text_.substr(start, pos_ - start));
        return token;
    }
    if (c == '<') {
        token.type = TokenType::Path;
        advance();
        const std::size_t start = pos_;
        while (pos_ < text_.size() && at() != '>' && at() != '\n') advance();
        // At the end of the text at() gives a zero character, so this test catches both a line
        // break and missing text.
        if (at() != '>') fail(token, "unterminated path");
        token.text = std::string(text_.substr(start, pos_ - start));
        advance();
        return token;
    }
    // Any other character becomes punctuation, which leaves it to the parser to reject one that
    // does not belong.
    token.type = TokenType::Punct;
    token.text = std::string(1, c);
    advance();
    return token;
}

// Takes a generous run of characters: `1.2.3` is one token here and fails later in the parser. A
// sign inside the run is accepted only after an exponent letter, so `1e-5` is one token while
// `1-5` becomes `1` and `-5`.
Token Lexer::lex_number() {
    Token token;
    token.type = TokenType::Number;
    token.line = line_;
    token.column = column_;
    const std::size_t start = pos_;
    if (at() == '-' || at() == '+') advance();
    if (is_identifier_start(at())) {
        while (is_identifier_char(at())) advance();
    } else {
        while (is_digit(at()) || at() == '.' || at() == 'e' || at() == 'E' ||
               ((at() == '-' || at() == '+') && (text_[pos_ - 1] == 'e' || text_[pos_ - 1] == 'E')))
            advance();
    }
    token.text = std::string(text_.substr(start, pos_ - start));
    return token;
}

Token Lexer::lex_string(char quote) {
    Token token;
    token.type = TokenType::String;
    token.line = line_;
    token.column = column_;
    // Two quotes followed by something else are not the triple form, so `""` is read as an empty
    // string.
    const bool triple = at(1) == quote && at(2) == quote;
    advance(triple ? 3 : 1);
    std::string out;
    while (true) {
        if (pos_ >= text_.size()) fail(token, "unterminated string");
        const char c = at();
        if (triple && c == quote && at(1) == quote && at(2) == quote) {
            advance(3);
            break;
        }
        if (!triple && c == quote) {
            advance();
            break;
        }
        // A bare line break ends the attempt in the single-quoted form. After a backslash it is
        // accepted, since the default case below adds it as it is.
        if (!triple && c == '\n') fail(token, "unterminated string");
        if (c != '\\') {
            out += c;
            advance();
            continue;
        }
        advance();
        if (pos_ >= text_.size()) fail(token, "unterminated string");
        const char e = at();
        advance();
        switch (e) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case 'a': out += '\a'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'v': out += '\v'; break;
        case '0': out += '\0'; break;
        case 'x': {
            // Exactly two hex digits are required: `\x41` gives 4 * 16 + 1 = 65, the letter A. At
            // the end of the text hex_digit gets a zero character and returns -1.
            const int high = hex_digit(at()), low = hex_digit(at(1));
            if (high < 0 || low < 0) fail_here("bad \\x escape in string");
            out += static_cast<char>(high * 16 + low);
            advance(2);
            break;
        }
        default: out += e;  // \\, \", \' and any other escaped character stand for themselves
        }
    }
    token.text = std::move(out);
    return token;
}

Token Lexer::lex_asset() {
    Token token;
    token.type = TokenType::Asset;
    token.line = line_;
    token.column = column_;
    // The triple form may contain lone `@` characters, and `\@@@` in it stands for a literal
    // `@@@`. Two marks followed by anything else are an empty path in the short form.
    if (at(1) == '@' && at(2) == '@') {
        advance(3);
        std::string out;
        while (true) {
            if (pos_ >= text_.size()) fail(token, "unterminated asset path");
            if (at() == '\\' && at(1) == '@' && at(2) == '@' && at(3) == '@') {
                out += "@@@";
                advance(4);
            } else if (at() == '@' && at(1) == '@' && at(2) == '@') {
                advance(3);
                break;
            } else {
                out += at();
                advance();
            }
        }
        token.text = std::move(out);
        return token;
    }
    advance();
    const std::size_t start = pos_;
    while (pos_ < text_.size() && at() != '@' && at() != '\n') advance();
    if (at() != '@') fail(token, "unterminated asset path");
    token.text = std::string(text_.substr(start, pos_ - start));
    advance();
    return token;
}

}  // namespace usd_reader::usda
