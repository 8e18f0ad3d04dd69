/*
 * Turns the environment variable into the profiler switch and the lines reporting it. The decision
 * is a function of the value alone, so it can be tested without the environment; the reader around
 * it fetches the variable and prints.
 */
#include <tarquen_profiler/runtime_state.hpp>

#include <fmt/format.h>
#include <vorrik_utils/utf8.hpp>

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace tarquen_profiler::runtime_state {

namespace {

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
    // Unset and non-UTF-8 values skip this block and keep the default of disabled, without a
    // warning.
    if (value && vorrik_utils::is_utf8(*value)) {
        const std::string word = ascii_lower(*value);
        if (word == "1" || word == "true" || word == "yes" || word == "on") {
            decision.enabled = true;
        } else if (word != "0" && word != "false" && word != "no" && word != "off") {
            // The warning quotes the original value, not the lower-cased word, and comes before
            // the result line.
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
    // A std::string must not be built from a null pointer, so an unset variable is passed on as
    // nullopt.
    const SwitchDecision decision = decide_switch(raw ? std::optional<std::string>(raw) : std::nullopt);
    for (const std::string& line : decision.stderr_lines) std::fprintf(stderr, "%s\n", line.c_str());
    return ProfilerState{decision.enabled};
}

}  // namespace detail
}  // namespace tarquen_profiler::runtime_state
