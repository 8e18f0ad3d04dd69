#pragma once

#include <vorrik_log/facade/directive.hpp>
#include <vorrik_log/facade/event.hpp>

#include <vector>

namespace vorrik_log::facade {

/// Per-target levels. An event is enabled when its level reaches that of the
/// most specific matching directive: the longest matching target, then the
/// most fields. Events no directive matches are disabled.
class Filter {
public:
    /// Adds a directive; one of the same target and field set is replaced.
    void add_directive(Directive directive);

    bool enabled(const Event& event) const;

    /// The least severe level any directive lets through; nothing below it
    /// can be enabled. Empty when there are no directives.
    std::optional<Level> min_level() const;

    /// Most specific first.
    const std::vector<Directive>& directives() const { return directives_; }

private:
    std::vector<Directive> directives_;
};

}  // namespace vorrik_log::facade
