#pragma once

#include <vorrik_log/facade/level.hpp>

#include <vorrik_utils/error.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorrik_log::facade {

/// A directive that does not follow the grammar; the message says why.
class ParseError : public vorrik_utils::Error {
public:
    using vorrik_utils::Error::Error;
};

/// One filter directive:
///
///     level                        every target (the base level)
///     target=level                 the target and its `::` children
///     target[{field,...}]=level    only events carrying all those fields
///
/// Targets are `::`-separated segments of letters, digits, '_', '-' and '.';
/// levels are trace, debug, info, warn or error in any letter case.
struct Directive {
    std::optional<std::string> target;
    std::vector<std::string> fields;  // sorted, no repeats
    Level level = Level::trace;

    /// Directives with the same target and field set replace one another.
    bool same_scope(const Directive& other) const { return target == other.target && fields == other.fields; }
};

/// Parses exactly one directive; throws `ParseError`.
Directive parse_directive(std::string_view text);

}  // namespace vorrik_log::facade
