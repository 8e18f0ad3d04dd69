/*
 * Builds the phrases that reading errors are put together from; a description of the found value
 * goes into a sentence that also names what was expected. Both UTF-8 functions walk the bytes with
 * the same step, one stopping at the first ill-formed sequence and the other replacing it and
 * going on, so they agree on where sequences begin and end.
 */
#include "texts.hpp"

#include "vorrik_utils/format.hpp"

#include <fmt/format.h>

#include <cmath>

namespace tarquen_scene_descriptor::io::texts {

std::string floating(double value) {
    std::string text = vorrik_utils::format::display_f64(value);
    // Infinities and NaN are left as they are, since a decimal part would make no sense on them.
    if (std::isfinite(value) && text.find('.') == std::string::npos) text += ".0";
    return fmt::format("floating point `{}`", text);
}

std::string integer(std::uint64_t value) { return fmt::format("integer `{}`", value); }
std::string integer(std::int64_t value) { return fmt::format("integer `{}`", value); }

std::string string(std::string_view text) { return "string " + vorrik_utils::format::quoted(text); }

std::string with_elements(std::string_view expected, std::size_t count) {
    return fmt::format("{} with {} element{}", expected, count, count == 1 ? "" : "s");
}

namespace {

/// Length of the well-formed sequence at `at`, or the bytes that make the
/// ill-formed one (0: the input ends inside it).
struct Step {
    // With ok false, a length of 0 means truncated input, so a caller that advances by it must
    // handle 0 or loop forever.
    bool ok;
    std::size_t length;
};

Step step(std::string_view bytes, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
    const std::uint8_t first = byte(at);
    if (first < 0x80) return {true, 1};
    std::size_t width = 0;
    std::uint8_t low = 0x80, high = 0xbf;
    if (first >= 0xc2 && first <= 0xdf) {
        width = 2;
    } else if (first >= 0xe0 && first <= 0xef) {
        width = 3;
        // The second byte has a narrower range after four lead bytes: e0 and f0 would otherwise
        // allow overlong forms, ed surrogates and f4 values above U+10FFFF.
        if (first == 0xe0) low = 0xa0;
        if (first == 0xed) high = 0x9f;
    } else if (first >= 0xf0 && first <= 0xf4) {
        width = 4;
        if (first == 0xf0) low = 0x90;
        if (first == 0xf4) high = 0x8f;
    } else {
        // Stray continuation bytes and leads that never occur in UTF-8 (c0, c1, f5 and up) are
        // wrong by themselves.
        return {false, 1};
    }
    for (std::size_t i = 1; i < width; ++i) {
        if (at + i >= bytes.size()) return {false, 0};
        const std::uint8_t next = byte(at + i);
        const std::uint8_t lo = i == 1 ? low : 0x80;
        const std::uint8_t hi = i == 1 ? high : 0xbf;
        // The offending byte is not counted, as it may start a new sequence: e2 82 41 gives length
        // 2, and the walk resumes at 41.
        if (next < lo || next > hi) return {false, i};
    }
    return {true, width};
}

}  // namespace

std::optional<std::string> utf8_error(std::string_view bytes) {
    for (std::size_t at = 0; at < bytes.size();) {
        const Step s = step(bytes, at);
        if (s.ok) {
            at += s.length;
            continue;
        }
        if (s.length == 0) return fmt::format("incomplete utf-8 byte sequence from index {}", at);
        return fmt::format("invalid utf-8 sequence of {} bytes from index {}", s.length, at);
    }
    return std::nullopt;
}

std::string lossy_utf8(std::string_view bytes) {
    std::string out;
    for (std::size_t at = 0; at < bytes.size();) {
        const Step s = step(bytes, at);
        if (s.ok) {
            out.append(bytes.substr(at, s.length));
            at += s.length;
        } else {
            out += "\xEF\xBF\xBD";
            // A truncated tail becomes a single replacement character and ends the walk.
            at += s.length == 0 ? bytes.size() - at : s.length;
        }
    }
    return out;
}

std::string invalid_type(std::string_view found, std::string_view expected) {
    return fmt::format("invalid type: {}, expected {}", found, expected);
}

std::string invalid_value(std::string_view found, std::string_view expected) {
    return fmt::format("invalid value: {}, expected {}", found, expected);
}

std::string invalid_length(std::size_t count, std::string_view expected) {
    return fmt::format("invalid length {}, expected {}", count, expected);
}

}  // namespace tarquen_scene_descriptor::io::texts
