#pragma once

#include <vorrik_log/facade/directive.hpp>

#include <string_view>
#include <vector>

namespace vorrik_log::config {

/// The environment variable holding comma-separated filter directives.
inline constexpr std::string_view log_filter_variable = "RARARERUD_LOG";

/// The filter directives of the log-filter variable, in the order written.
struct FilterConfig {
    std::vector<facade::Directive> directives;

    /// Reads the log-filter variable; unset, empty or not UTF-8 gives no
    /// directives. Never fails.
    static FilterConfig from_environment();

    /// Reads directives separated by commas. A piece that does not parse is
    /// joined with the next one, so a field filter may contain commas; empty
    /// pieces are skipped. When the text cannot be read to its end, a notice
    /// goes to standard error and no directive applies, not even the valid
    /// ones.
    static FilterConfig from_text(std::string_view text);
};

}  // namespace vorrik_log::config
