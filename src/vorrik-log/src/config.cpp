/*
 * Builds the configured filter directives from the environment or from a given text. The text is
 * cut at commas and `parse_directive` decides whether a piece is complete. An unset, non-UTF-8 or
 * invalid value ends as an empty configuration, so start-up goes on.
 */
#include <vorrik_log/config.hpp>

#include <vorrik_utils/utf8.hpp>

#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace vorrik_log::config {

FilterConfig FilterConfig::from_environment() {
    const std::string name(log_filter_variable);
    const char* value = std::getenv(name.c_str());
    if (value == nullptr || !vorrik_utils::is_utf8(value)) return {};
    return from_text(value);
}

FilterConfig FilterConfig::from_text(std::string_view text) {
    FilterConfig config;
    if (text.empty()) return config;
    std::size_t start = 0;
    for (auto comma = text.find(','); comma != std::string_view::npos; comma = text.find(',', comma + 1)) {
        // In `app[{a,b}]=info,warn` the piece `app[{a` fails and `start` stays put, so the next
        // candidate is `app[{a,b}]=info`, which parses; `warn` is left for the end.
        const auto candidate = text.substr(start, comma - start);
        if (candidate.empty()) {
            start = comma + 1;
            continue;
        }
        try {
            config.directives.push_back(facade::parse_directive(candidate));
            start = comma + 1;
        } catch (const facade::ParseError&) {
            // Joined with the next piece: the comma may belong to a field filter.
        }
    }
    const auto last = text.substr(start);
    if (last.empty()) return config;
    try {
        config.directives.push_back(facade::parse_directive(last));
    } catch (const facade::ParseError& error) {
        std::fputs(fmt::format("vorrik-log ignored invalid {} directives: {}\n", log_filter_variable, error.what()).c_str(),
                   stderr);
        // Drops the directives parsed earlier too: a text applies whole or not at all.
        return {};
    }
    return config;
}

}  // namespace vorrik_log::config
