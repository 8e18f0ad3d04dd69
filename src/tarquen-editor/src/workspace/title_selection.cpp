/*
 * Selects views by title with regular expressions. Compiling yields either a complete selection or
 * the first pattern error as a value; matching then asks the include list, if there is one, and
 * lets the exclude list overrule it.
 */
#include <tarquen_editor/stop.hpp>
#include <tarquen_editor/workspace/title_selection.hpp>

#include <fmt/format.h>
#include <re2/re2.h>

#include <algorithm>

namespace tarquen_editor::workspace {

// The base class is initialised before pattern_, so the message is formatted before the string is
// moved away.
TitlePatternError::TitlePatternError(std::string pattern, const std::string& reason)
    : vorrik_utils::Error(fmt::format("title pattern `{}` does not compile: {}", pattern, reason)),
      pattern_(std::move(pattern)) {}

namespace {

/// The pattern anchored to the whole title, or its error.
std::variant<ViewTitleSelection::Pattern, TitlePatternError> compile_one(const std::string& pattern) {
    RE2::Options options;
    // A bad pattern is reported through the returned error alone, not also in RE2's own log.
    options.set_log_errors(false);
    // The group puts every alternative between both anchors: `a|b` becomes `^(?:a|b)$`. RE2
    // objects cannot be copied, hence the shared pointer.
    auto compiled = std::make_shared<const RE2>(fmt::format("^(?:{})$", pattern), options);
    if (!compiled->ok()) return TitlePatternError(pattern, compiled->error());
    return compiled;
}

// An empty list matches no title.
bool any_matches(const std::vector<ViewTitleSelection::Pattern>& patterns, std::string_view title) {
    return std::any_of(patterns.begin(), patterns.end(),
                       [title](const ViewTitleSelection::Pattern& pattern) { return RE2::FullMatch(title, *pattern); });
}

}  // namespace

// Include patterns compile before exclude patterns, and the first failure ends the work, so one
// error is reported even when several patterns are bad.
ViewTitleSelection::Compiled ViewTitleSelection::compile(const std::optional<std::vector<std::string>>& include,
                                                         const std::vector<std::string>& exclude) {
    ViewTitleSelection selection;
    const auto add = [](std::vector<Pattern>& into, const std::string& text) -> std::optional<TitlePatternError> {
        auto compiled = compile_one(text);
        if (auto* error = std::get_if<TitlePatternError>(&compiled)) return std::move(*error);
        into.push_back(std::get<Pattern>(std::move(compiled)));
        return std::nullopt;
    };
    if (include) {
        // A present but empty include list admits nothing, whereas an absent one admits every
        // title.
        selection.include_.emplace();
        for (const std::string& text : *include) {
            if (auto error = add(*selection.include_, text)) return std::move(*error);
        }
    }
    for (const std::string& text : exclude) {
        if (auto error = add(selection.exclude_, text)) return std::move(*error);
    }
    return selection;
}

ViewTitleSelection ViewTitleSelection::exact(std::string_view title) {
    // Escaping makes characters such as `(` or `*` stand for themselves, so the pattern matches
    // this one title.
    Compiled compiled = compile(std::vector<std::string>{RE2::QuoteMeta(title)}, {});
    if (auto* selection = std::get_if<ViewTitleSelection>(&compiled)) return std::move(*selection);
    stop("escaped title is always a valid regular expression");
}

bool ViewTitleSelection::matches(std::string_view title) const {
    if (include_ && !any_matches(*include_, title)) return false;
    return !any_matches(exclude_, title);
}

}  // namespace tarquen_editor::workspace
