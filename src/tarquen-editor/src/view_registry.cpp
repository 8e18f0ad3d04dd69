/*
 * Keeps shared views by identity: inserting a known identity replaces its view, and looking up an
 * unknown one gives null.
 */
#include <tarquen_editor/view/registry.hpp>

#include <utility>

namespace tarquen_editor::view {

void ViewRegistry::insert(ViewIdentity identity, std::shared_ptr<const View> view) {
    views_.insert_or_assign(std::move(identity), std::move(view));
}

std::shared_ptr<const View> ViewRegistry::get(std::string_view identity) const {
    const auto found = views_.find(identity);
    return found == views_.end() ? nullptr : found->second;
}

}  // namespace tarquen_editor::view
