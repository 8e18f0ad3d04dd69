/*
 * Decides by directives whether an event is logged. `add_directive` keeps the list ordered from
 * most to least specific, and `enabled` relies on that order by letting the first match decide.
 * Without a match the event is refused.
 */
#include <vorrik_log/facade/filter.hpp>

#include <algorithm>

namespace vorrik_log::facade {

namespace {

// A directive target covers itself and its `::` children.
bool covers(std::string_view directive_target, std::string_view target) {
    if (!target.starts_with(directive_target)) return false;
    const auto rest = target.substr(directive_target.size());
    // Requiring `::` after the prefix lets `app` cover `app::db` but not `apple`.
    return rest.empty() || rest.starts_with("::");
}

bool matches(const Directive& directive, const Event& event) {
    if (directive.target && !covers(*directive.target, event.normalized().target)) return false;
    // All listed fields must be present; an empty list puts no condition on the event.
    return std::all_of(directive.fields.begin(), directive.fields.end(),
                       [&event](const std::string& name) { return event.has_field(name); });
}

// Longer targets first, then more fields; a directive without target last.
bool more_specific(const Directive& a, const Directive& b) {
    // The -1 sorts a directive without target behind one with any target, even an empty one.
    const auto length = [](const Directive& d) { return d.target ? static_cast<long>(d.target->size()) : -1L; };
    if (length(a) != length(b)) return length(a) > length(b);
    return a.fields.size() > b.fields.size();
}

}  // namespace

void Filter::add_directive(Directive directive) {
    const auto same = std::find_if(directives_.begin(), directives_.end(),
                                   [&directive](const Directive& d) { return d.same_scope(directive); });
    // A repeated scope takes the newer level in place, so the last one added wins.
    if (same != directives_.end()) {
        same->level = directive.level;
        return;
    }
    // `upper_bound` inserts behind equally specific directives, so among those the earlier one is
    // tried first.
    const auto position = std::upper_bound(directives_.begin(), directives_.end(), directive, more_specific);
    directives_.insert(position, std::move(directive));
}

bool Filter::enabled(const Event& event) const {
    for (const Directive& directive : directives_) {
        // With `app=error` and `info`, an info event from `app::db` stops at the first directive
        // and is refused.
        if (matches(directive, event)) return event.normalized().level >= directive.level;
    }
    return false;
}

std::optional<Level> Filter::min_level() const {
    std::optional<Level> lowest;
    for (const Directive& directive : directives_) {
        if (!lowest || directive.level < *lowest) lowest = directive.level;
    }
    return lowest;
}

}  // namespace vorrik_log::facade
