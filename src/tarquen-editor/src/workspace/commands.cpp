#include <tarquen_editor/workspace/commands.hpp>

#include <vorrik_utils/overloaded.hpp>

#include <fmt/format.h>

#include <utility>

namespace tarquen_editor::workspace {

std::string DockTarget::debug_form() const {
    return std::visit(vorrik_utils::Overloaded{
                          [](const CurrentTabs&) { return std::string("CurrentTabs"); },
                          [](const TabsContaining& at) { return fmt::format("TabsContaining(ViewId({}))", at.view); },
                          [](const SiblingOf& at) { return fmt::format("SiblingOf(ViewId({}))", at.view); },
                          [](const AutoSibling&) { return std::string("AutoSibling"); }},
                      target);
}

ViewLifecycleError::ViewLifecycleError(Case which, std::string message)
    : vorrik_utils::Error(std::move(message)), case_(which) {}

ViewLifecycleError ViewLifecycleError::materialize(const view::MaterializeViewError& error) {
    return ViewLifecycleError(Case::Materialize, error.what());
}

ViewLifecycleError ViewLifecycleError::expected_view_leaf() {
    return ViewLifecycleError(Case::ExpectedViewLeaf, "expected a ViewerLayout View leaf");
}

ViewLifecycleError ViewLifecycleError::dock_target_unavailable(const DockTarget& target) {
    ViewLifecycleError error(Case::DockTargetUnavailable,
                             fmt::format("dock target `{}` is not available", target.debug_form()));
    error.target_ = target;
    return error;
}

}  // namespace tarquen_editor::workspace
