/*
 * Parses one filter directive, either a bare level or `target[{fields}]=level` with an optional
 * field part. `parse_directive` works from the right: level first, then the field list, then what
 * remains as the target. Every rejection goes through `fail`, which throws a `ParseError` quoting
 * the whole directive.
 */
#include <vorrik_log/facade/directive.hpp>

#include <vorrik_utils/format.hpp>

#include <fmt/format.h>

#include <algorithm>

namespace vorrik_log::facade {

namespace {

bool is_name_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '.';
}

bool is_name(std::string_view text) { return !text.empty() && std::all_of(text.begin(), text.end(), is_name_char); }

bool is_target(std::string_view text) {
    while (true) {
        const auto separator = text.find("::");
        // Without a separator `substr` takes the whole rest, the last segment. Empty segments are
        // refused, so `app::` and `::db` are no targets.
        if (!is_name(text.substr(0, separator))) return false;
        if (separator == std::string_view::npos) return true;
        text.remove_prefix(separator + 2);
    }
}

[[noreturn]] void fail(std::string_view directive, std::string_view reason) {
    throw ParseError(fmt::format("invalid directive {}: {}", vorrik_utils::format::quoted(directive), reason));
}

Level level_of(std::string_view directive, std::string_view text) {
    if (auto level = parse_level(text)) return *level;
    fail(directive, fmt::format("unknown level {} (expected trace, debug, info, warn or error)",
                                vorrik_utils::format::quoted(text)));
}

std::vector<std::string> field_names(std::string_view directive, std::string_view list) {
    std::vector<std::string> fields;
    while (true) {
        const auto comma = list.find(',');
        const auto name = list.substr(0, comma);
        // An empty name fails here, which also refuses `[{}]` and a trailing comma.
        if (!is_name(name)) fail(directive, fmt::format("invalid field name {}", vorrik_utils::format::quoted(name)));
        fields.emplace_back(name);
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    // Sorting and removing repeats makes `{b,a,b}` and `{a,b}` the same list.
    std::sort(fields.begin(), fields.end());
    fields.erase(std::unique(fields.begin(), fields.end()), fields.end());
    return fields;
}

}  // namespace

Directive parse_directive(std::string_view text) {
    if (text.empty()) fail(text, "empty directive");
    // The last `=` separates the level, so an earlier one stays in the scope, where the name
    // checks refuse it.
    const auto equals = text.rfind('=');
    if (equals == std::string_view::npos) return Directive{.target = std::nullopt, .fields = {}, .level = level_of(text, text)};

    Directive directive{.target = std::nullopt, .fields = {}, .level = level_of(text, text.substr(equals + 1))};
    std::string_view scope = text.substr(0, equals);
    if (const auto open = scope.find("[{"); open != std::string_view::npos) {
        if (!scope.ends_with("}]")) fail(text, "field filter must end with \"}]\"");
        // The 4 counts both bracket pairs. For `app[{id,user}]` the size is 14 and `open` is 3, so
        // 7 characters remain: `id,user`. The pairs cannot overlap, so the length does not go
        // below zero.
        directive.fields = field_names(text, scope.substr(open + 2, scope.size() - open - 4));
        scope = scope.substr(0, open);
    }
    // A directive with `=` needs a target: `=info` and `[{id}]=info` both leave an empty scope and
    // fail.
    if (!is_target(scope)) fail(text, fmt::format("invalid target {}", vorrik_utils::format::quoted(scope)));
    directive.target = std::string(scope);
    return directive;
}

}  // namespace vorrik_log::facade
