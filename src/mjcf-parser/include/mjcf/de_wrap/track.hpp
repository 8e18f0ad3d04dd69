#pragma once

// The state one read shares between its levels: the current source
// location, the ignored keys and the path of the first failure.

#include "mjcf/de_wrap/path.hpp"

#include <fmt/format.h>

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace mjcf::de_wrap {

/// A key that no record field took, with the location current when it was
/// recorded.
struct Ignored {
    std::string path_text;
    std::optional<std::string> location;

    /// The path text, then one blank and the location when there is one.
    std::string text() const;
};

struct Track {
    /// The last `@__info` text captured; replaced, never restored.
    std::optional<std::string> location;
    std::vector<Ignored> recorded;
    std::optional<Path> error_path;

    /// Keeps the first path only.
    void record_failure(Path path);
    /// Appends an entry unless the path text contains "__info".
    void add_ignored(std::string path_text);
    /// The recorded entries without the attributes of elements that were
    /// ignored as a whole somewhere in the document.
    std::vector<Ignored> ignored() &&;
};

/// The failure of a read: the path of the first failure, the location
/// current when reading stopped and the reader's message.
struct Error {
    Path path;
    std::optional<std::string> location;
    std::string message;

    /// "path: message location", the path left out when it shows nothing
    /// and the location when there is none.
    std::string text() const;
};

/// The ignored-field report: entries without a usable file and line first,
/// then "In file: {} :" per file with "  {} at line: {}" per entry, sorted
/// by line and path text.
struct IgnoredDisplay {
    std::span<const Ignored> entries;

    std::string text() const;
};

}  // namespace mjcf::de_wrap

template <>
struct fmt::formatter<mjcf::de_wrap::IgnoredDisplay> : fmt::formatter<std::string_view> {
    auto format(const mjcf::de_wrap::IgnoredDisplay& display, format_context& context) const {
        return fmt::formatter<std::string_view>::format(display.text(), context);
    }
};
