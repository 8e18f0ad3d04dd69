/*
 * Parses numbers and booleans from text, giving nullopt unless the whole text fits the grammar.
 * Floats pass a grammar check of their own before std::from_chars converts them; integers must be
 * plain digits after an optional sign. The parsers do not trim, so surrounding blanks have to go
 * through trim_xml_whitespace first.
 */
#include "common_compiler/number_grammar.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace common_compiler {
namespace {

bool is_digit(char c) noexcept { return c >= '0' && c <= '9'; }

// `lower` must already be in lower case, since only `text` is folded. Only ASCII letters are
// folded, whatever the locale.
bool equals_ignoring_case(std::string_view text, std::string_view lower) noexcept {
    if (text.size() != lower.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != lower[i]) return false;
    }
    return true;
}

// Checks the decimal grammar and says on which side of one an out-of-range
// value lies: positive when its magnitude is at least 1, negative below.
struct Decimal {
    bool valid = false;
    bool at_least_one = false;
};

Decimal check_decimal(std::string_view text) noexcept {
    std::size_t i = 0;
    const std::size_t n = text.size();
    std::size_t integer_digits = 0;
    bool nonzero_integer = false;
    while (i < n && is_digit(text[i])) {
        nonzero_integer |= text[i] != '0';
        ++integer_digits;
        ++i;
    }
    std::size_t fraction_digits = 0;
    if (i < n && text[i] == '.') {
        ++i;
        while (i < n && is_digit(text[i])) {
            ++fraction_digits;
            ++i;
        }
    }
    // Digits on one side of the point are enough: "5." and ".5" pass, "." does not.
    if (integer_digits + fraction_digits == 0) return {};
    long exponent = 0;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool negative = false;
        if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
        // Refuses an exponent without digits, such as "1e" or "1e+".
        if (i == n) return {};
        while (i < n && is_digit(text[i])) {
            // Stops growing once it reaches 100000, so a long exponent can't overflow; its
            // remaining digits are still consumed.
            if (exponent < 100000) exponent = exponent * 10 + (text[i] - '0');
            ++i;
        }
        if (negative) exponent = -exponent;
    }
    // Leftover characters, as in "1.5x", make the text invalid.
    if (i != n) return {};
    // Out of range only with a nonzero digit; a huge value has a nonzero
    // integer part or a positive exponent.
    return {true, nonzero_integer ? exponent > -static_cast<long>(integer_digits) : exponent > 0};
}

// Takes the sign off first, because std::from_chars refuses a plus, and multiplies it back at the
// end, which keeps "-0" negative. A second sign, as in "+-1", then fails the grammar.
template <class F>
std::optional<F> parse_float(std::string_view text) noexcept {
    bool negative = false;
    std::string_view body = text;
    if (!body.empty() && (body.front() == '+' || body.front() == '-')) {
        negative = body.front() == '-';
        body.remove_prefix(1);
    }
    const F sign = negative ? F(-1) : F(1);
    if (equals_ignoring_case(body, "inf") || equals_ignoring_case(body, "infinity"))
        return sign * std::numeric_limits<F>::infinity();
    // copysign sets the sign bit of the NaN, which a multiplication need not do.
    if (equals_ignoring_case(body, "nan")) return std::copysign(std::numeric_limits<F>::quiet_NaN(), sign);
    const Decimal decimal = check_decimal(body);
    if (!decimal.valid) return std::nullopt;
    F value{};
    const auto result = std::from_chars(body.data(), body.data() + body.size(), value, std::chars_format::general);
    // std::from_chars leaves the value untouched here, so it is chosen by magnitude: as a double,
    // "1e400" becomes infinity and "1e-400" zero.
    if (result.ec == std::errc::result_out_of_range) {
        value = decimal.at_least_one ? std::numeric_limits<F>::infinity() : F(0);
    } else if (result.ec != std::errc() || result.ptr != body.data() + body.size()) {
        return std::nullopt;
    }
    return sign * value;
}

}  // namespace

// Returns a view into the same characters, empty if the text is all whitespace.
std::string_view trim_xml_whitespace(std::string_view text) noexcept {
    while (!text.empty() && is_xml_whitespace(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_xml_whitespace(text.back())) text.remove_suffix(1);
    return text;
}

bool is_blank(std::string_view text) noexcept { return trim_xml_whitespace(text).empty(); }

// After the digit check the conversion can fail only by overflow: "256" as std::uint8_t gives
// nullopt, and so does "-1" because of its sign.
template <class T>
std::optional<T> parse_unsigned(std::string_view text) noexcept {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    for (char c : text)
        if (!is_digit(c)) return std::nullopt;
    T value{};
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc()) return std::nullopt;
    return value;
}

// The template's body is visible only in this source file, so another type needs its own
// instantiation here to link.
template std::optional<std::uint8_t> parse_unsigned<std::uint8_t>(std::string_view) noexcept;
template std::optional<std::uint32_t> parse_unsigned<std::uint32_t>(std::string_view) noexcept;
template std::optional<std::uint64_t> parse_unsigned<std::uint64_t>(std::string_view) noexcept;

// For std::int32_t, "-2147483648" fits while "2147483648" gives nullopt.
template <class T>
std::optional<T> parse_signed(std::string_view text) noexcept {
    const bool negative = !text.empty() && text.front() == '-';
    if (!text.empty() && (negative || text.front() == '+')) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    for (char c : text)
        if (!is_digit(c)) return std::nullopt;
    // Read with the sign so that the most negative value fits.
    const std::string signed_text = std::string(negative ? "-" : "").append(text);
    T value{};
    const auto result = std::from_chars(signed_text.data(), signed_text.data() + signed_text.size(), value);
    if (result.ec != std::errc()) return std::nullopt;
    return value;
}

template std::optional<std::int32_t> parse_signed<std::int32_t>(std::string_view) noexcept;

std::optional<float> parse_f32(std::string_view text) noexcept { return parse_float<float>(text); }
std::optional<double> parse_f64(std::string_view text) noexcept { return parse_float<double>(text); }

// Exact and case-sensitive: "True" gives nullopt.
std::optional<bool> parse_bool(std::string_view text) noexcept {
    if (text == "true" || text == "1") return true;
    if (text == "false" || text == "0") return false;
    return std::nullopt;
}

}  // namespace common_compiler
