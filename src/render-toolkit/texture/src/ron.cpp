/*
 * Turns RON text into a tree of values by recursive descent, with no knowledge of what the values
 * mean. The parser walks the text once, and its cursor and line and column position move together
 * so that an error can name the spot. Numbers stay text and bare names stay identifiers, leaving
 * conversion and variant names to whoever reads the tree. The first problem found ends the parse
 * with a RonError.
 */
#include <render_toolkit/io/texture/ron.hpp>

#include <fmt/format.h>

#include <cctype>

namespace render_toolkit::io::texture::ron {

// The position is put in front of the message as line:column and also kept in the error itself.
RonError::RonError(Position at, const std::string& message)
    : vorrik_utils::Error(fmt::format("{}:{}: {}", at.line, at.column, message)), at_(at) {}

namespace {

// The cast matters because isalpha is undefined for a negative char, which bytes above 127 can be.
bool is_ident_start(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0 || c == '_'; }
bool is_ident_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

// Holds a view, so the text must outlive the parser; strings in the resulting tree are copies. One
// parser serves one call of document, as the cursor is not rewound.
class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    Document document() {
        Document doc;
        skip_space();
        // Reads leading attributes such as `#![enable(implicit_some)]`, which must come before the
        // value.
        while (peek_is("#![")) {
            const Position at = position();
            advance(3);
            const std::string word = identifier("an attribute name");
            expect('(');
            skip_space();
            while (!at_end() && peek() != ')') {
                const std::string extension = identifier("an extension name");
                if (word != "enable") throw RonError(at, fmt::format("unknown attribute `{}`", word));
                if (extension == "implicit_some") {
                    doc.implicit_some = true;
                } else {
                    throw RonError(at, fmt::format("unsupported extension `{}`", extension));
                }
                skip_space();
                if (peek_char(',')) {
                    advance(1);
                    skip_space();
                }
            }
            expect(')');
            expect(']');
            skip_space();
        }
        doc.value = value(0);
        skip_space();
        // A document is exactly one value; only blanks and comments may follow it.
        if (!at_end()) throw RonError(position(), "trailing characters after the value");
        return doc;
    }

private:
    Value value(std::size_t depth) {
        // Each nested item is parsed with depth + 1, so this check bounds the recursion and keeps
        // a long run of opening brackets from exhausting the stack.
        if (depth >= kMaxDepth) throw RonError(position(), fmt::format("values nested deeper than {}", kMaxDepth));
        skip_space();
        if (at_end()) throw RonError(position(), "unexpected end of document, expected a value");
        Value out;
        // Taken after the blanks are skipped, so later errors about this value point at its first
        // character.
        out.at = position();
        const char c = peek();
        if (c == '"') {
            out.data = string();
        } else if (c == '[') {
            out.data = list(depth);
        } else if (c == '(') {
            parenthesised(out, std::nullopt, depth);
        } else if (c == '-' || std::isdigit(static_cast<unsigned char>(c)) != 0) {
            out.data = number();
        } else if (is_ident_start(c)) {
            std::string name = identifier("a value");
            // Tested before the bracket, so true and false are never taken as the name of a record
            // or tuple.
            if (name == "true" || name == "false") {
                out.data = name == "true";
                return out;
            }
            skip_space();
            // A name with a bracket, as in `Some(1)`, names the record or tuple that follows; a
            // name alone, as in `None`, becomes an Identifier.
            if (!at_end() && peek() == '(') {
                parenthesised(out, std::move(name), depth);
            } else {
                out.data = Identifier{std::move(name)};
            }
        } else {
            throw RonError(position(), fmt::format("unexpected character '{}', expected a value", c));
        }
        return out;
    }

    // A record when the first item is `key:`, else a tuple; `()` is an empty record.
    void parenthesised(Value& out, std::optional<std::string> name, std::size_t depth) {
        expect('(');
        skip_space();
        // The first item decides for the whole bracket: `(a: 1)` is a record, `(a)` a tuple, and
        // the two cannot be mixed.
        if (looks_like_key()) {
            Record record{std::move(name), {}};
            while (true) {
                skip_space();
                // Checked on every round so that a trailing comma, as in `(a: 1,)`, ends the
                // record instead of asking for another key.
                if (peek_char(')')) break;
                Field field;
                field.key_at = position();
                field.key = identifier("a field name");
                expect(':');
                field.value = std::make_unique<Value>(value(depth + 1));
                record.fields.push_back(std::move(field));
                if (!separator(')')) break;
            }
            expect(')');
            out.data = std::move(record);
            return;
        }
        if (peek_char(')')) {
            advance(1);
            out.data = Record{std::move(name), {}};
            return;
        }
        Tuple tuple{std::move(name), {}};
        while (true) {
            skip_space();
            if (peek_char(')')) break;
            tuple.items.push_back(value(depth + 1));
            if (!separator(')')) break;
        }
        expect(')');
        out.data = std::move(tuple);
    }

    std::vector<Value> list(std::size_t depth) {
        expect('[');
        std::vector<Value> items;
        while (true) {
            skip_space();
            if (peek_char(']')) break;
            items.push_back(value(depth + 1));
            if (!separator(']')) break;
        }
        expect(']');
        return items;
    }

    // After an item: a comma (true) or the closing bracket (false).
    bool separator(char close) {
        skip_space();
        if (at_end()) throw RonError(position(), fmt::format("unexpected end of document, expected ',' or '{}'", close));
        if (peek() == ',') {
            advance(1);
            return true;
        }
        if (peek() != close) throw RonError(position(), fmt::format("expected ',' or '{}', found '{}'", close, peek()));
        return false;
    }

    // Looks ahead on a local index and leaves the cursor alone, so the same text can then be
    // parsed either way. `x : 1` passes, `x(1)` does not.
    bool looks_like_key() {
        std::size_t i = pos_;
        if (i >= text_.size() || !is_ident_start(text_[i])) return false;
        while (i < text_.size() && is_ident_char(text_[i])) ++i;
        while (i < text_.size() && (text_[i] == ' ' || text_[i] == '\t' || text_[i] == '\n' || text_[i] == '\r')) ++i;
        return i < text_.size() && text_[i] == ':';
    }

    std::string string() {
        // Kept so that an unterminated string is reported at its opening quote rather than at the
        // end of the document.
        const Position start = position();
        advance(1);
        std::string out;
        while (true) {
            if (at_end()) throw RonError(start, "unterminated string");
            const char c = peek();
            advance(1);
            if (c == '"') return out;
            // Everything but a backslash or a quote is copied byte for byte, line breaks included.
            if (c != '\\') {
                out.push_back(c);
                continue;
            }
            if (at_end()) throw RonError(start, "unterminated string");
            const char e = peek();
            const Position escape_at = position();
            advance(1);
            switch (e) {
                case '"': out.push_back('"'); break;
                case '\\': out.push_back('\\'); break;
                case 'n': out.push_back('\n'); break;
                case 't': out.push_back('\t'); break;
                case 'r': out.push_back('\r'); break;
                case '0': out.push_back('\0'); break;
                default: throw RonError(escape_at, fmt::format("unknown escape '\\{}'", e));
            }
        }
    }

    // Takes the whole token without checking it; the reader knows the wanted type and does the
    // conversion. A sign inside the token counts only right after an e, so `1.5e-3` is one token.
    Number number() {
        const std::size_t start = pos_;
        if (peek() == '-') advance(1);
        while (!at_end() && (std::isalnum(static_cast<unsigned char>(peek())) != 0 || peek() == '.' || peek() == '_' ||
                             ((peek() == '+' || peek() == '-') && (text_[pos_ - 1] == 'e' || text_[pos_ - 1] == 'E')))) {
            advance(1);
        }
        return Number{std::string(text_.substr(start, pos_ - start))};
    }

    // The `what` text only completes the error message.
    std::string identifier(std::string_view what) {
        skip_space();
        if (at_end() || !is_ident_start(peek())) {
            throw RonError(position(), at_end() ? fmt::format("unexpected end of document, expected {}", what)
                                                : fmt::format("expected {}, found '{}'", what, peek()));
        }
        const std::size_t start = pos_;
        while (!at_end() && is_ident_char(peek())) advance(1);
        return std::string(text_.substr(start, pos_ - start));
    }

    void expect(char c) {
        skip_space();
        if (at_end()) throw RonError(position(), fmt::format("unexpected end of document, expected '{}'", c));
        if (peek() != c) throw RonError(position(), fmt::format("expected '{}', found '{}'", c, peek()));
        advance(1);
    }

    // Comments count as blanks. The loop repeats until neither is found, so any mix of the two is
    // skipped.
    void skip_space() {
        while (!at_end()) {
            const char c = peek();
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
                advance(1);
            } else if (peek_is("//")) {
                while (!at_end() && peek() != '\n') advance(1);
            } else if (peek_is("/*")) {
                const Position start = position();
                advance(2);
                // The end mark is tested before the end of the text, so a comment closing on the
                // very last character is accepted.
                while (!peek_is("*/")) {
                    if (at_end()) throw RonError(start, "unterminated block comment");
                    advance(1);
                }
                advance(2);
            } else {
                return;
            }
        }
    }

    bool peek_char(char c) const { return !at_end() && peek() == c; }
    // Near the end substr returns a shorter piece, which simply compares unequal. It would throw
    // for a cursor beyond the end, but advance never goes there.
    bool peek_is(std::string_view s) const { return text_.substr(pos_, s.size()) == s; }
    bool at_end() const { return pos_ >= text_.size(); }
    // Has no bounds check; callers test at_end first.
    char peek() const { return text_[pos_]; }
    Position position() const { return at_; }
    // The one place that moves the cursor, so position and line count cannot drift apart. Columns
    // count bytes: a two-byte UTF-8 character takes two columns.
    void advance(std::size_t n) {
        for (std::size_t i = 0; i < n && pos_ < text_.size(); ++i, ++pos_) {
            if (text_[pos_] == '\n') {
                ++at_.line;
                at_.column = 1;
            } else {
                ++at_.column;
            }
        }
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    Position at_;
};

}  // namespace

Document parse(std::string_view text) {
    // Refused before any parsing, so an oversized document costs no work.
    if (text.size() > kMaxDocumentBytes) {
        throw RonError(Position{}, fmt::format("document of {} bytes exceeds the limit of {} bytes", text.size(), kMaxDocumentBytes));
    }
    return Parser(text).document();
}

std::string_view kind_name(const Value& value) {
    // The cases follow the order of the alternatives in Value::data; a change of order there must
    // be made here too.
    switch (value.data.index()) {
        case 0: return "a boolean";
        case 1: return "a number";
        case 2: return "a string";
        case 3: return "an identifier";
        case 4: return "a list";
        case 5: return "a record";
        default: return "a tuple";
    }
}

}  // namespace render_toolkit::io::texture::ron
