#include <tarquen_editor/workspace/workspace.hpp>

#include <vorrik_log/log.hpp>
#include <vorrik_utils/overloaded.hpp>

#include <algorithm>
#include <limits>
#include <string_view>
#include <utility>

namespace tarquen_editor::workspace {

namespace rp = render_platform::app;
using layout::ViewDeclaration;

namespace {

const ViewDeclaration& leaf_of(const layout::ViewerLayout& layout) {
    const ViewDeclaration* declaration = layout.root == nullptr ? nullptr : layout.root->declaration();
    if (declaration == nullptr) throw ViewLifecycleError::expected_view_leaf();
    return *declaration;
}

/// Runs a placement; its failure becomes the error record "failed to
/// {what}: {reason}".
template <class F>
void logging_failure(std::string_view what, F&& place) {
    try {
        place();
    } catch (const ViewLifecycleError& error) {
        vorrik_log::error(kLogTarget, "failed to {}: {}", what, error.what());
    }
}

}  // namespace

void ViewerWorkspace::show(rp::World& world, const ViewerCommand::Show& command) {
    const ViewDeclaration& declaration = leaf_of(command.layout);
    if (const auto pane = state.view_tiles.find(declaration.id); pane != state.view_tiles.end()) {
        if (live_entity(world, declaration.id)) {
            set_visible(world, declaration.id, true);
            return;
        }
        remove_leaf(world, pane->second);
    }
    if (const std::optional<TileId> tabs = resolve_tabs_target(DockTarget{DockTarget::CurrentTabs{}})) {
        show_declaration_in_tabs(world, declaration, *tabs);
    } else {
        show_declaration_as_root(world, declaration);
    }
}

void ViewerWorkspace::show_at(rp::World& world, const ViewerCommand::ShowAt& command) {
    const ViewDeclaration& declaration = leaf_of(command.layout);
    const DockTarget& target = command.target;
    const bool names_tabs = std::holds_alternative<DockTarget::CurrentTabs>(target.target) ||
                            std::holds_alternative<DockTarget::TabsContaining>(target.target);
    if (const auto pane = state.view_tiles.find(declaration.id); pane != state.view_tiles.end()) {
        if (live_entity(world, declaration.id)) {
            set_visible(world, declaration.id, true);
            // An existing view is not moved beside anything.
            if (!names_tabs) return;
            const std::optional<TileId> tabs = resolve_tabs_target(target);
            if (!tabs) throw ViewLifecycleError::dock_target_unavailable(target);
            if (tree.parent_of(pane->second) != tabs) {
                tree.move_to_tabs(pane->second, *tabs, std::numeric_limits<std::size_t>::max());
            }
            state.focused = declaration.id;
            return;
        }
        remove_leaf(world, pane->second);
    }
    std::visit(vorrik_utils::Overloaded{
                   [&](const DockTarget::SiblingOf& at) { show_beside(world, declaration, at.view); },
                   [&](const DockTarget::AutoSibling&) {
                       if (const std::optional<view::ViewId> reference = auto_sibling_reference(declaration)) {
                           show_beside(world, declaration, *reference);
                       } else if (const std::optional<TileId> tabs =
                                      resolve_tabs_target(DockTarget{DockTarget::CurrentTabs{}})) {
                           show_declaration_in_tabs(world, declaration, *tabs);
                       } else {
                           show_declaration_as_root(world, declaration);
                       }
                   },
                   [&](const auto&) {
                       const std::optional<TileId> tabs = resolve_tabs_target(target);
                       if (!tabs) throw ViewLifecycleError::dock_target_unavailable(target);
                       show_declaration_in_tabs(world, declaration, *tabs);
                   }},
               target.target);
}

void ViewerWorkspace::add_to_tabs(rp::World& world, const ViewerCommand::AddToTabs& command) {
    const ViewDeclaration& declaration = leaf_of(command.layout);
    const Tile* group = tree.get(command.tabs);
    if (group == nullptr || group->tabs() == nullptr) {
        throw ViewLifecycleError::dock_target_unavailable(DockTarget{DockTarget::CurrentTabs{}});
    }
    // A pane left by a despawned entity would otherwise stay beside the new one.
    if (const auto pane = state.view_tiles.find(declaration.id);
        pane != state.view_tiles.end() && !live_entity(world, declaration.id)) {
        remove_leaf(world, pane->second);
    }
    show_declaration_in_tabs(world, declaration, command.tabs);
}

void ViewerWorkspace::apply_commands(rp::World& world) {
    std::vector<ViewerCommand> batch = std::exchange(state.pending, {});
    for (const ViewerCommand& queued : batch) {
        std::visit(vorrik_utils::Overloaded{
                       [&](const ViewerCommand::Show& command) {
                           logging_failure("show View", [&] { show(world, command); });
                       },
                       [&](const ViewerCommand::ShowAt& command) {
                           logging_failure("show View", [&] { show_at(world, command); });
                       },
                       [&](const ViewerCommand::AddToTabs& command) {
                           logging_failure("add View to Tabs", [&] { add_to_tabs(world, command); });
                       },
                       [&](const ViewerCommand::SetVisible& command) {
                           if (!set_visible(world, command.view, command.visible)) {
                               vorrik_log::warn(kLogTarget, "ViewId `{}` is not live", command.view);
                           }
                       },
                       [&](const ViewerCommand::Close& command) {
                           if (!close(world, command.view)) {
                               vorrik_log::warn(kLogTarget, "ViewId `{}` is not live", command.view);
                           }
                       },
                       [&](const ViewerCommand::ApplyToTitles& command) {
                           for (const view::ViewId view : select_titles(command.selection)) {
                               switch (command.action) {
                                   case TitleAction::Hide: set_visible(world, view, false); break;
                                   case TitleAction::Reveal: set_visible(world, view, true); break;
                                   case TitleAction::Close: close(world, view); break;
                               }
                           }
                       }},
                   queued.command);
    }
}

}  // namespace tarquen_editor::workspace
