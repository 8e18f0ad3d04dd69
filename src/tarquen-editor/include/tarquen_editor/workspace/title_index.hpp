#pragma once

// Unique tab titles: a base title is used as it is while free, then with
// " #n" suffixes. A freed suffixed title is never handed out again by
// counting (the base's counter only grows), while a freed exact title is.

#include <tarquen_editor/view/identity.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tarquen_editor::workspace {

struct TitleEntry {
    /// The view showing exactly this title.
    std::optional<view::ViewId> holder;
    /// The next suffix to try when this title is used as a base.
    std::uint32_t next_suffix = 1;
};

/// Entries are never removed: a view going away only clears its holder.
/// Keys compare exactly, and are walked in their sorted order.
class TitleIndex {
public:
    using Entries = std::map<std::string, TitleEntry, std::less<>>;

    /// A title no other view holds, with `id` recorded as its holder.
    std::string allocate(std::string_view base, view::ViewId id);
    /// Clears the holder of `title` when it is `id`.
    void release(std::string_view title, view::ViewId id);

    const Entries& entries() const noexcept { return entries_; }

private:
    Entries entries_;
};

}  // namespace tarquen_editor::workspace
