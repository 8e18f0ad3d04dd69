/*
 * Assembles a filter from the base level, the built-in directives and the configured ones. Parse
 * errors in the first two surface as `BuildError`; the configured ones arrive already parsed.
 */
#include <vorrik_log/filter.hpp>

#include <vorrik_utils/format.hpp>

#include <fmt/format.h>

namespace vorrik_log::filter {

facade::Filter build_filter(const config::FilterConfig& config, facade::Level level, std::string_view builtin) {
    facade::Filter filter;
    try {
        // Going through text also validates the level: an out-of-range value becomes digits and
        // fails to parse.
        filter.add_directive(facade::parse_directive(facade::level_text(level)));
    } catch (const facade::ParseError& error) {
        throw BuildError(fmt::format("invalid base log level: {}", error.what()));
    }

    std::vector<facade::Directive> builtins;
    while (!builtin.empty()) {
        const auto comma = builtin.find(',');
        const auto piece = builtin.substr(0, comma);
        builtin = comma == std::string_view::npos ? std::string_view() : builtin.substr(comma + 1);
        if (piece.empty()) continue;
        try {
            builtins.push_back(facade::parse_directive(piece));
        } catch (const facade::ParseError& error) {
            throw BuildError(fmt::format("invalid built-in logging directive {}: {}", vorrik_utils::format::quoted(piece),
                                         error.what()));
        }
    }

    // The order sets precedence, as `add_directive` lets a later directive of the same scope
    // replace the level: configured ones override built-in ones.
    for (auto& directive : builtins) filter.add_directive(std::move(directive));
    for (const auto& directive : config.directives) filter.add_directive(directive);
    return filter;
}

}  // namespace vorrik_log::filter
