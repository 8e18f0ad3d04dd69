/*
 * Hands out unique tab titles: the first view gets the plain base title, later ones a numbered
 * variant. Entries outlive their holders, so a released title can be taken again while the
 * numbering of its base carries on.
 */
#include <tarquen_editor/workspace/title_index.hpp>

#include <fmt/format.h>

#include <limits>

namespace tarquen_editor::workspace {

namespace {

// Stays at the largest value instead of wrapping to 0.
std::uint32_t saturating_next(std::uint32_t n) { return n == std::numeric_limits<std::uint32_t>::max() ? n : n + 1; }

}  // namespace

std::string TitleIndex::allocate(std::string_view base, view::ViewId id) {
    auto found = entries_.find(base);
    if (found == entries_.end()) {
        entries_.emplace(std::string(base), TitleEntry{id, 1});
        return std::string(base);
    }
    // The title was released earlier; its suffix counter is kept.
    if (!found->second.holder) {
        found->second.holder = id;
        return std::string(base);
    }
    for (std::uint32_t n = found->second.next_suffix;; n = saturating_next(n)) {
        std::string candidate = fmt::format("{} #{}", base, n);
        auto held = entries_.find(candidate);
        // A numbered title can already be held by a view that asked for it as its own base, so the
        // search moves on.
        if (held != entries_.end() && held->second.holder) continue;
        if (held == entries_.end()) {
            // The numbered title gets an entry of its own and can serve as a base later.
            entries_.emplace(candidate, TitleEntry{id, 1});
        } else {
            held->second.holder = id;
        }
        // Inserting never moves the base's entry.
        found->second.next_suffix = saturating_next(n);
        return candidate;
    }
}

void TitleIndex::release(std::string_view title, view::ViewId id) {
    const auto found = entries_.find(title);
    // The holder check keeps a late release by a former holder from freeing a title that now
    // belongs to another view.
    if (found != entries_.end() && found->second.holder == id) found->second.holder.reset();
}

}  // namespace tarquen_editor::workspace
