/*
 * Walks a JSON text with one cursor, pos_, and hands out values as the caller asks for them,
 * without building a tree. next_char skips whitespace and stops on the next token; peek only
 * looks, while the read, begin and end calls consume. An array goes begin_seq, seq_next before
 * each element, then end_seq; a map also needs read_key and after_key before each value. Errors
 * end in syntax, which throws JsonError placed at pos_, so where the cursor stands decides the
 * position reported.
 */
#include "json_source.hpp"

#include "tarquen_scene_descriptor/io/error.hpp"
#include "texts.hpp"

#include <vorrik_utils/utf8.hpp>

#include <fmt/format.h>

#include <charconv>
#include <cmath>

namespace tarquen_scene_descriptor::io {
namespace {

bool is_number_start(int c) { return c == '-' || (c >= '0' && c <= '9'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

JsonSource::JsonSource(std::string_view text, std::size_t depth_limit) : text_(text), depth_(depth_limit) {}

// Returns the next byte after whitespace without consuming it, or -1 at the end. The cast keeps
// byte 0xFF at 255; as a signed char it would be -1 and pass for the end.
int JsonSource::next_char() {
    while (pos_ < text_.size()) {
        const char c = text_[pos_];
        if (c != ' ' && c != '\n' && c != '\t' && c != '\r') return static_cast<unsigned char>(c);
        ++pos_;
    }
    return -1;
}

void JsonSource::syntax(std::string_view message) {
    std::size_t line = 1, line_start = 0;
    const std::size_t end = std::min(pos_ + 1, text_.size());
    for (std::size_t i = 0; i < end; ++i) {
        if (text_[i] == '\n') {
            ++line;
            line_start = i + 1;
        }
    }
    throw JsonError(fmt::format("{} at line {} column {}", message, line, end - line_start));
}

void JsonSource::fail(const std::string& message) { syntax(message); }

void JsonSource::fail_utf8(std::string_view) { syntax("invalid unicode code point"); }

void JsonSource::finish() {
    if (next_char() != -1) syntax("trailing characters");
}

void JsonSource::enter() {
    // Tested before the decrement, so the unsigned depth_ cannot wrap. With a limit of 2, "[["
    // passes and a third bracket throws.
    if (depth_ == 0) syntax("recursion limit exceeded");
    --depth_;
    ++pos_;
}

void JsonSource::literal(std::string_view word) {
    if (text_.substr(pos_, word.size()) != word) {
        // Too few bytes left counts as the end of the text: a final "nul" gets the EOF message,
        // "nulx" gets "expected ident".
        if (text_.size() - pos_ < word.size()) {
            pos_ = text_.size();
            syntax("EOF while parsing a value");
        }
        syntax("expected ident");
    }
    pos_ += word.size();
}

// Expects pos_ on the opening quote. A string without escapes comes back as a view into text_, any
// other as a view of buffer_, which a later string may overwrite, so a caller that keeps the text
// must copy it.
std::string_view JsonSource::parse_string() {
    ++pos_;
    const std::size_t start = pos_;
    while (pos_ < text_.size()) {
        const char c = text_[pos_];
        if (c == '"') {
            const std::string_view raw = text_.substr(start, pos_ - start);
            if (texts::utf8_error(raw)) syntax("invalid unicode code point");
            ++pos_;
            return raw;
        }
        // A control character also leaves the fast path; the loop below then refuses it.
        if (c == '\\' || static_cast<unsigned char>(c) < 0x20) break;
        ++pos_;
    }
    buffer_.assign(text_.substr(start, pos_ - start));
    const auto hex4 = [&]() -> std::uint32_t {
        if (text_.size() - pos_ < 4) {
            pos_ = text_.size();
            syntax("EOF while parsing a string");
        }
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            const char h = text_[pos_++];
            value <<= 4;
            if (h >= '0' && h <= '9') value |= h - '0';
            else if (h >= 'a' && h <= 'f') value |= h - 'a' + 10;
            else if (h >= 'A' && h <= 'F') value |= h - 'A' + 10;
            else syntax("invalid escape");
        }
        return value;
    };
    while (true) {
        if (pos_ >= text_.size()) syntax("EOF while parsing a string");
        const char c = text_[pos_];
        if (c == '"') {
            ++pos_;
            break;
        }
        if (static_cast<unsigned char>(c) < 0x20) syntax("control character (\\u0000-\\u001F) found while parsing a string");
        if (c != '\\') {
            buffer_ += c;
            ++pos_;
            continue;
        }
        ++pos_;
        if (pos_ >= text_.size()) syntax("EOF while parsing a string");
        const char e = text_[pos_++];
        switch (e) {
            case '"': buffer_ += '"'; break;
            case '\\': buffer_ += '\\'; break;
            case '/': buffer_ += '/'; break;
            case 'b': buffer_ += '\b'; break;
            case 'f': buffer_ += '\f'; break;
            case 'n': buffer_ += '\n'; break;
            case 'r': buffer_ += '\r'; break;
            case 't': buffer_ += '\t'; break;
            case 'u': {
                std::uint32_t cp = hex4();
                if (cp >= 0xdc00 && cp <= 0xdfff) syntax("lone leading surrogate in hex escape");
                if (cp >= 0xd800 && cp <= 0xdbff) {
                    if (text_.substr(pos_, 2) != "\\u") syntax("unexpected end of hex escape");
                    pos_ += 2;
                    const std::uint32_t low = hex4();
                    if (low < 0xdc00 || low > 0xdfff) syntax("lone leading surrogate in hex escape");
                    // Each half of a surrogate pair carries ten bits. For d83d and de00 that is
                    // 0x10000 + 0xf400 + 0x200 = 0x1f600.
                    cp = 0x10000 + ((cp - 0xd800) << 10) + (low - 0xdc00);
                }
                vorrik_utils::append_utf8(buffer_, cp);
                break;
            }
            default: syntax("invalid escape");
        }
    }
    // Raw bytes were copied unchecked, so the whole result is tested once here.
    if (texts::utf8_error(buffer_)) syntax("invalid unicode code point");
    return buffer_;
}

// Walks the JSON grammar first and converts the span afterwards, because from_chars alone would
// accept "01". The value is in i for a negative integer, in u for any other integer, and in f when
// is_integer is false.
JsonSource::Number JsonSource::parse_number() {
    const std::size_t start = pos_;
    Number n;
    if (text_[pos_] == '-') {
        n.negative = true;
        ++pos_;
    }
    const auto digits = [&]() {
        if (pos_ >= text_.size() || !is_digit(text_[pos_])) syntax("invalid number");
        while (pos_ < text_.size() && is_digit(text_[pos_])) ++pos_;
    };
    if (pos_ < text_.size() && text_[pos_] == '0') {
        ++pos_;
        if (pos_ < text_.size() && is_digit(text_[pos_])) syntax("invalid number");
    } else {
        digits();
    }
    bool fraction_or_exponent = false;
    bool negative_exponent = false;
    if (pos_ < text_.size() && text_[pos_] == '.') {
        ++pos_;
        digits();
        fraction_or_exponent = true;
    }
    if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
        ++pos_;
        if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) negative_exponent = text_[pos_++] == '-';
        digits();
        fraction_or_exponent = true;
    }
    const char* first = text_.data() + start;
    const char* last = text_.data() + pos_;
    if (!fraction_or_exponent) {
        // An integer too large for i or u falls through to the float conversion: 1 followed by
        // thirty zeros still reads, as a double.
        const auto r = n.negative ? std::from_chars(first, last, n.i) : std::from_chars(first, last, n.u);
        // "-0" is the float negative zero, as no integer keeps its sign.
        if (r.ec == std::errc() && !(n.negative && n.i == 0)) {
            n.is_integer = true;
            return n;
        }
    }
    const auto r = std::from_chars(first, last, n.f);
    // Overflow and underflow give the same error code and leave n.f unset, so the exponent's sign
    // tells them apart: 1e400 throws, 1e-400 becomes zero with its sign kept.
    if (r.ec == std::errc::result_out_of_range) {
        if (!negative_exponent) syntax("number out of range");
        n.f = n.negative ? -0.0 : 0.0;
    }
    return n;
}

JsonSource::Number JsonSource::read_number(std::string_view expected) {
    if (!is_number_start(next_char())) invalid_type(expected);
    return parse_number();
}

// Consumes nothing but whitespace. Every number is reported as UInt, even -1 or 2.5, since only
// parse_number learns the sign and form.
Tag JsonSource::peek() {
    const int c = next_char();
    switch (c) {
        case -1: syntax("EOF while parsing a value");
        case 'n': return Tag::Nil;
        case 't':
        case 'f': return Tag::Bool;
        case '"': return Tag::Str;
        case '[': return Tag::Array;
        case '{': return Tag::Map;
        default:
            if (is_number_start(c)) return Tag::UInt;
            syntax("expected value");
    }
}

bool JsonSource::read_bool() {
    const int c = next_char();
    if (c == 't') {
        literal("true");
        return true;
    }
    if (c == 'f') {
        literal("false");
        return false;
    }
    invalid_type("a boolean");
}

double JsonSource::read_float(std::string_view expected) {
    const Number n = read_number(expected);
    if (!n.is_integer) return n.f;
    return n.negative ? static_cast<double>(n.i) : static_cast<double>(n.u);
}

// Takes only numbers written as integers: 3.0 and 1e2 are refused by type, -1 by value.
std::uint64_t JsonSource::read_uint(std::uint64_t max, std::string_view expected) {
    const Number n = read_number(expected);
    if (!n.is_integer) fail(texts::invalid_type(texts::floating(n.f), expected));
    if (n.negative) fail(texts::invalid_value(texts::integer(n.i), expected));
    if (n.u > max) fail(texts::invalid_value(texts::integer(n.u), expected));
    return n.u;
}

std::int64_t JsonSource::read_int(std::int64_t min, std::int64_t max, std::string_view expected) {
    const Number n = read_number(expected);
    if (!n.is_integer) fail(texts::invalid_type(texts::floating(n.f), expected));
    if (!n.negative) {
        // Compared as unsigned before the cast, so a value past the signed range is caught instead
        // of wrapping. This relies on max not being negative, as does testing only min below.
        if (n.u > static_cast<std::uint64_t>(max)) fail(texts::invalid_value(texts::integer(n.u), expected));
        return static_cast<std::int64_t>(n.u);
    }
    if (n.i < min) fail(texts::invalid_value(texts::integer(n.i), expected));
    return n.i;
}

std::string JsonSource::read_string(std::string_view expected) {
    if (next_char() != '"') invalid_type(expected);
    return std::string(parse_string());
}

// The first letter decides: after an n, anything but null throws instead of returning false.
bool JsonSource::take_nil() {
    if (next_char() != 'n') return false;
    literal("null");
    return true;
}

std::size_t JsonSource::begin_seq() {
    next_char();
    enter();
    return kUnknownCount;
}

// True leaves the cursor at the element; false means the closing bracket has been consumed. From
// index 1 on a comma must come first, and a bracket right after it is an error.
bool JsonSource::seq_next(std::size_t index, std::size_t) {
    int c = next_char();
    if (c == ']') {
        ++pos_;
        return false;
    }
    if (index > 0) {
        if (c == -1) syntax("EOF while parsing a list");
        if (c != ',') syntax("expected `,` or `]`");
        ++pos_;
        c = next_char();
        if (c == ']') syntax("trailing comma");
    }
    if (c == -1) syntax("EOF while parsing a list");
    return true;
}

// A caller that stops before seq_next returns false passes ended as false, and the bracket must
// then come next: taking two elements of "[1,2,3]" and ending throws.
void JsonSource::end_seq(bool ended, std::size_t, std::size_t) {
    if (!ended) {
        if (next_char() != ']') syntax("trailing characters");
        ++pos_;
    }
    leave();
}

std::size_t JsonSource::begin_map() {
    next_char();
    enter();
    return kUnknownCount;
}

bool JsonSource::map_next(std::size_t index, std::size_t) {
    int c = next_char();
    if (c == '}') {
        ++pos_;
        return false;
    }
    if (index > 0) {
        if (c == -1) syntax("EOF while parsing an object");
        if (c != ',') syntax("expected `,` or `}`");
        ++pos_;
        c = next_char();
        if (c == '}') syntax("trailing comma");
    }
    if (c == -1) syntax("EOF while parsing an object");
    if (c != '"') syntax("key must be a string");
    return true;
}

Key JsonSource::read_key(std::string_view expected) {
    if (next_char() != '"') invalid_type(expected);
    return Key{.bytes = parse_string()};
}

void JsonSource::after_key() {
    const int c = next_char();
    if (c == -1) syntax("EOF while parsing an object");
    if (c != ':') syntax("expected `:`");
    ++pos_;
}

// Opens a map that must hold exactly one key and stops at that key. An empty map is refused here,
// a second key in end_variant_map.
void JsonSource::begin_variant_map() {
    next_char();
    enter();
    const int c = next_char();
    if (c == '}') fail(texts::invalid_length(0, "map with a single key"));
    if (c == -1) syntax("EOF while parsing an object");
    if (c != '"') syntax("key must be a string");
}

void JsonSource::end_variant_map() {
    const int c = next_char();
    if (c == ',') fail("invalid length, expected map with a single key");
    if (c != '}') syntax("expected `,` or `}`");
    ++pos_;
    leave();
}

void JsonSource::read_unit_payload() {
    if (next_char() != 'n') invalid_type("unit");
    literal("null");
}

// Consumes one value of any kind and still checks its syntax. Nested values pass through enter, so
// the depth limit also bounds this recursion.
void JsonSource::skip() {
    const int c = next_char();
    if (c == '"') {
        parse_string();
    } else if (c == 'n') {
        literal("null");
    } else if (c == 't') {
        literal("true");
    } else if (c == 'f') {
        literal("false");
    } else if (is_number_start(c)) {
        parse_number();
    } else if (c == '[') {
        begin_seq();
        for (std::size_t i = 0; seq_next(i, kUnknownCount); ++i) skip();
        // seq_next has already taken the bracket, so only the depth is given back.
        leave();
    } else if (c == '{') {
        begin_map();
        for (std::size_t i = 0; map_next(i, kUnknownCount); ++i) {
            parse_string();
            after_key();
            skip();
        }
        leave();
    } else {
        // No value starts with this byte, so peek throws the fitting error.
        peek();
    }
}

// Always throws, after reading the value to describe it. A scalar is consumed, so the error is
// placed after it; for an array or map the cursor stays on the opening bracket.
void JsonSource::invalid_type(std::string_view expected) {
    std::string found;
    switch (peek()) {
        case Tag::Nil: found = "unit value"; break;
        case Tag::Bool: found = read_bool() ? "boolean `true`" : "boolean `false`"; break;
        case Tag::Str: found = texts::string(parse_string()); break;
        case Tag::Array: found = "sequence"; break;
        case Tag::Map: found = "map"; break;
        default: {
            const Number n = parse_number();
            found = !n.is_integer ? texts::floating(n.f) : n.negative ? texts::integer(n.i) : texts::integer(n.u);
        }
    }
    fail(texts::invalid_type(found, expected));
}

}  // namespace tarquen_scene_descriptor::io
