#include <tarquen_profiler/runtime_state.hpp>

#include <fmt/format.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace tarquen_profiler::runtime_state {

namespace {

bool valid_utf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        char32_t code = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            code = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            code = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            code = lead & 0x07;
        } else {
            return false;
        }
        if (i + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            code = (code << 6) | (next & 0x3F);
        }
        static constexpr std::array<char32_t, 5> smallest = {0, 0, 0x80, 0x800, 0x10000};
        if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

// ASCII lower-casing decides the same as full Unicode lower-casing here: no
// non-ASCII character lower-cases to any letter of the accepted words.
std::string ascii_lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

}  // namespace

SwitchDecision decide_switch(const std::optional<std::string>& value) {
    SwitchDecision decision;
    if (value && valid_utf8(*value)) {
        const std::string word = ascii_lower(*value);
        if (word == "1" || word == "true" || word == "yes" || word == "on") {
            decision.enabled = true;
        } else if (word != "0" && word != "false" && word != "no" && word != "off") {
            decision.stderr_lines.push_back(
                fmt::format("Warning: Invalid TARQUEN_PROFILER value '{}'. Expected: true/false, 1/0, yes/no, "
                            "on/off. Profiler disabled by default.",
                            *value));
        }
    }
    decision.stderr_lines.push_back(
        fmt::format("Tarquen profiler initialized: {}", decision.enabled ? "enabled" : "disabled"));
    return decision;
}

namespace detail {

ProfilerState read_profiler_state() {
    const char* raw = std::getenv("TARQUEN_PROFILER");
    const SwitchDecision decision = decide_switch(raw ? std::optional<std::string>(raw) : std::nullopt);
    for (const std::string& line : decision.stderr_lines) std::fprintf(stderr, "%s\n", line.c_str());
    return ProfilerState{decision.enabled};
}

}  // namespace detail
}  // namespace tarquen_profiler::runtime_state
