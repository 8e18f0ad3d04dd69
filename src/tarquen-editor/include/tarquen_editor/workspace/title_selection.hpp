#pragma once

// Views selected by their unique tab titles with regular expressions. The
// patterns come from Python programs through the render service, so they
// are matched by RE2, in time linear in the title: a hostile pattern
// cannot stall the GUI thread, and one that does not compile is an error
// value, never an exception out of a frame.

#include <vorrik_utils/error.hpp>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace re2 {
class RE2;
}

namespace tarquen_editor::workspace {

/// A title pattern that does not compile: "title pattern `{}` does not
/// compile: {}" with the pattern and the engine's reason.
class TitlePatternError : public vorrik_utils::Error {
public:
    TitlePatternError(std::string pattern, const std::string& reason);
    const std::string& pattern() const noexcept { return pattern_; }

private:
    std::string pattern_;
};

class ViewTitleSelection {
public:
    using Pattern = std::shared_ptr<const re2::RE2>;
    using Compiled = std::variant<ViewTitleSelection, TitlePatternError>;

    /// Each pattern must match a whole title. Include patterns compile
    /// first; the first that fails is the answer. Without `include` every
    /// title is included.
    static Compiled compile(const std::optional<std::vector<std::string>>& include,
                            const std::vector<std::string>& exclude);
    /// Selects exactly `title`: every meta-character is escaped.
    static ViewTitleSelection exact(std::string_view title);

    /// Included (by any include pattern, or for want of any) and excluded
    /// by none.
    bool matches(std::string_view title) const;

    const std::vector<Pattern>& exclude() const noexcept { return exclude_; }
    const std::optional<std::vector<Pattern>>& include() const noexcept { return include_; }

private:
    std::vector<Pattern> exclude_;
    std::optional<std::vector<Pattern>> include_;
};

}  // namespace tarquen_editor::workspace
