#include "vorrik_utils/format.hpp"

#include <charconv>
#include <cmath>
#include <fmt/format.h>
#include <string>

namespace vorrik_utils::format {
namespace {

// Shortest round-trip digits and the decimal exponent of the first digit:
// value = 0.d1d2d3... * 10^(exponent + 1).
struct Decimal {
    bool negative;
    std::string digits;
    int exponent;
};

template <class F>
Decimal decompose(F value) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
    Decimal d{false, {}, 0};
    if (!text.empty() && text.front() == '-') {
        d.negative = true;
        text.remove_prefix(1);
    }
    const auto e = text.find('e');
    for (char c : text.substr(0, e))
        if (c != '.') d.digits += c;
    std::from_chars(text.data() + e + 1 + (text[e + 1] == '+'), text.data() + text.size(), d.exponent);
    while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
    return d;
}

std::string positional(const Decimal& d, bool trailing_zero) {
    std::string out = d.negative ? "-" : "";
    const int n = static_cast<int>(d.digits.size());
    if (d.exponent < 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-d.exponent - 1), '0');
        out += d.digits;
    } else if (d.exponent + 1 >= n) {
        out += d.digits;
        out.append(static_cast<std::size_t>(d.exponent + 1 - n), '0');
        if (trailing_zero) out += ".0";
    } else {
        out += d.digits.substr(0, static_cast<std::size_t>(d.exponent + 1));
        out += '.';
        out += d.digits.substr(static_cast<std::size_t>(d.exponent + 1));
    }
    return out;
}

std::string exponential(const Decimal& d) {
    std::string out = d.negative ? "-" : "";
    out += d.digits.front();
    if (d.digits.size() > 1) {
        out += '.';
        out += d.digits.substr(1);
    }
    out += 'e';
    out += std::to_string(d.exponent);
    return out;
}

template <class F>
std::string special(F value) {
    if (std::isnan(value)) return "NaN";
    return value < 0 ? "-inf" : "inf";
}

template <class F>
std::string debug(F value) {
    if (!std::isfinite(value)) return special(value);
    const Decimal d = decompose(value);
    const F magnitude = std::fabs(value);
    if (magnitude != F(0) && (magnitude < F(1e-4) || magnitude >= F(1e16))) return exponential(d);
    return positional(d, true);
}

template <class F>
std::string display(F value) {
    if (!std::isfinite(value)) return special(value);
    return positional(decompose(value), false);
}

}  // namespace

std::string debug_f32(float value) { return debug(value); }
std::string debug_f64(double value) { return debug(value); }
std::string display_f32(float value) { return display(value); }
std::string display_f64(double value) { return display(value); }

std::string quoted(std::string_view text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\0': out += "\\0"; break;
            default:
                if (c < 0x20 || c == 0x7f)
                    out += fmt::format("\\u{{{:x}}}", c);
                else
                    out += static_cast<char>(c);
        }
    }
    out += '"';
    return out;
}

std::string variant_list(std::span<const std::string_view> names) {
    if (names.size() == 1) return fmt::format("`{}`", names[0]);
    if (names.size() == 2) return fmt::format("`{}` or `{}`", names[0], names[1]);
    std::string out = "one of ";
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) out += ", ";
        out += fmt::format("`{}`", names[i]);
    }
    return out;
}

}  // namespace vorrik_utils::format
