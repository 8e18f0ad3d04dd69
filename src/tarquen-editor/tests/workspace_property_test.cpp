/*
 * Ten thousand seeded runs each build a random layout, materialize it and send random command
 * batches through the workspace, with the invariants checked after each frame. Every random choice
 * draws from one seeded generator, so a reported seed repeats its run in the same build. The
 * generated leaves are remembered, which lets later commands name views that are open, hidden or
 * long closed. Within a step the order matters: commands, disturbance, applying, the stale pane
 * check, then the frame that clears stale panes away. Checks report by text, where an empty string
 * means success.
 */
#include "test_support/editor/workspace_fixture.hpp"

#include <tarquen_editor/viewport_components.hpp>
#include <tarquen_editor/workspace/workspace.hpp>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <map>
#include <random>
#include <set>
#include <string>

namespace tarquen_editor::workspace {
namespace {

namespace rp = render_platform::app;
using layout::new_view;
using layout::ViewerLayout;

/// Random layouts and command sequences, the frame the drawing code runs
/// around them (apply, drop panes whose entity is gone, simplify, lay out)
/// and the invariants that must hold after every frame.
class RandomRun {
public:
    explicit RandomRun(std::uint32_t seed) : random_(seed) {}

    /// The first broken invariant, "" when none broke.
    std::string check_sequence() {
        ViewerLayout root = node(0);
        // The random node may hold no viewport, and invariants() demands one, so a viewport leaf
        // is always put beside it. It is made after node(0), so the node cannot contain it as a
        // repeat.
        root = pick(2) == 0 ? ViewerLayout::horizontal({leaf(true), root}) : ViewerLayout::tabs({root, leaf(true)});
        try {
            workspace_ = ViewerWorkspace::from_layout(root, app_.world());
        } catch (const MaterializeLayoutError& error) {
            // A random layout may repeat a leaf; then nothing may remain.
            if (error.which() != MaterializeLayoutError::Case::DuplicateViewId) return error.what();
            // A refused duplicate ends the run as a pass, provided the failed call left no entity.
            return app_.alive() == 0 ? "" : "entities left after a failed layout";
        }
        // A fresh tree may still hold empty containers or splits of one child, which invariants()
        // rejects, so a frame has to simplify it first.
        frame();
        if (std::string broken = invariants(); !broken.empty()) return "after materialization: " + broken;
        for (int step = 0; step < 8; ++step) {
            std::vector<ViewerCommand> commands;
            // One to three commands, drawn before disturb() runs, so the tiles and views they name
            // may have moved or gone by the time they are applied.
            for (std::size_t n = pick(3) + 1; n > 0; --n) commands.push_back(command());
            disturb();
            workspace_.state.pending = std::move(commands);
            workspace_.apply_commands(app_.world());
            // Must come before frame(), which removes the stale panes and forgets which views were
            // despawned.
            if (std::string broken = stale_panes_are_despawned_ones(); !broken.empty()) return broken;
            frame();
            if (std::string broken = invariants(); !broken.empty()) return fmt::format("step {}: {}", step, broken);
        }
        return "";
    }

private:
    // Gives 0 to n - 1, so n must be at least 1: for 0 the unsigned n - 1 would wrap round to the
    // largest value.
    std::size_t pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_); }

    // With `viewport` set nothing is drawn; otherwise one leaf in five is a viewport anyway. Each
    // new leaf goes into declared_ for some_view() and some_leaf().
    ViewerLayout leaf(bool viewport) {
        ViewerLayout made;
        switch (viewport ? 0 : pick(5)) {
            case 0: made = testing::viewport_leaf(); break;
            case 1: made = new_view<testing::Joint>(); break;
            case 2: made = new_view<testing::Dof>(); break;
            case 3: made = new_view<testing::LogView>(); break;
            default: made = new_view<testing::Scenes>(); break;
        }
        declared_.push_back(made);
        return made;
    }

    // Depth 3 allows only leaves, which ends the recursion. Containers at depths 0 to 2 take zero
    // to three children, so a node has at most 3 * 3 * 3 = 27 leaves, and empty or one-child
    // containers do occur.
    ViewerLayout node(int depth) {
        const std::size_t kind = depth >= 3 ? 0 : pick(4);
        if (kind == 0) {
            // Now and then a leaf placed a second time.
            return declared_.empty() || pick(20) != 0 ? leaf(false) : declared_[pick(declared_.size())];
        }
        std::vector<ViewerLayout> children;
        for (std::size_t n = pick(4); n > 0; --n) children.push_back(node(depth + 1));
        if (kind == 1) return ViewerLayout::tabs(std::move(children));
        if (kind == 2) return ViewerLayout::horizontal(std::move(children));
        return ViewerLayout::vertical(std::move(children));
    }

    view::ViewId some_view() {
        // One time in ten an id far beyond those handed out, otherwise that of any declared leaf,
        // open or not. declared_ is never empty here, because check_sequence() has added a
        // viewport leaf.
        return pick(10) == 0 ? view::ViewId(987654321) : declared_[pick(declared_.size())].root->declaration()->id;
    }
    TileId some_tile() {
        const auto& tiles = workspace_.tree.all();
        // The empty check comes first because pick(0) has no valid range.
        if (tiles.empty() || pick(10) == 0) return TileId{987654321};
        return std::next(tiles.begin(), static_cast<std::ptrdiff_t>(pick(tiles.size())))->first;
    }
    // Half the time an earlier leaf, so that showing a view that is already open, or was closed,
    // is tried as well.
    ViewerLayout some_leaf() { return pick(2) == 0 ? leaf(false) : declared_[pick(declared_.size())]; }
    DockTarget some_target() {
        switch (pick(4)) {
            case 0: return DockTarget{DockTarget::CurrentTabs{}};
            case 1: return DockTarget{DockTarget::TabsContaining{some_view()}};
            case 2: return DockTarget{DockTarget::SiblingOf{some_view()}};
            default: return DockTarget{DockTarget::AutoSibling{}};
        }
    }

    // Cases 0 to 5 come up once in eight each; 6 and 7 both fall to the default.
    ViewerCommand command() {
        switch (pick(8)) {
            case 0: return {ViewerCommand::Show{pick(8) == 0 ? ViewerLayout::tabs({}) : some_leaf()}};
            case 1: return {ViewerCommand::ShowAt{some_target(), some_leaf()}};
            // A new viewport each time, which gives Close more than one viewport to work on.
            case 2: return {ViewerCommand::ShowAt{DockTarget{DockTarget::AutoSibling{}}, leaf(true)}};
            case 3: return {ViewerCommand::AddToTabs{some_tile(), some_leaf()}};
            case 4: return {ViewerCommand::SetVisible{some_view(), pick(2) == 0}};
            case 5: return {ViewerCommand::Close{some_view()}};
            default: {
                static const char* const kTitles[] = {"Viewport", "Viewport #1", "Joint", "Scenes", "Log #1"};
                // std::get throws if compile() returns its other alternative, so the fixed
                // patterns here have to be valid ones.
                ViewTitleSelection selection =
                    pick(2) == 0 ? ViewTitleSelection::exact(kTitles[pick(5)])
                                 : std::get<ViewTitleSelection>(ViewTitleSelection::compile(
                                       std::vector<std::string>{"Viewport.*", "Dof"}, {".*#2"}));
                return {ViewerCommand::ApplyToTitles{std::move(selection), static_cast<TitleAction>(pick(3))}};
            }
        }
    }

    /// What the user and other systems do between commands: drags, hover,
    /// focus, and an entity despawned behind the workspace's back.
    void disturb() {
        Tiles& tree = workspace_.tree;
        switch (pick(6)) {
            // Both tiles are drawn independently: they may be the same, lie one inside the other,
            // or not exist.
            case 0: tree.move_to_tabs(some_tile(), some_tile(), pick(4)); break;
            case 1: tree.move_beside(some_tile(), some_tile(), static_cast<Side>(pick(4))); break;
            // The shift runs from -100 to 99; a pick of 30 gives -70.
            case 2: tree.drag_separator(some_tile(), pick(3), static_cast<float>(pick(200)) - 100.0f, 0.5f); break;
            case 3:
                workspace_.state.hovered_tab = pick(2) == 0 ? std::optional(some_tile()) : std::nullopt;
                workspace_.state.focused = pick(2) == 0 ? std::optional(some_view()) : std::nullopt;
                break;
            case 4: {
                const view::ViewId victim = some_view();
                const auto entry = workspace_.state.view_entities.find(victim);
                // An unknown view, or one whose entry holds no entity, leaves nothing to despawn.
                if (entry == workspace_.state.view_entities.end() || !entry->second) break;
                // Viewports are spared: losing the last one this way would break the rule that one
                // remains, through no doing of the workspace.
                if (app_.world().has<viewport::ViewportState>(*entry->second)) break;
                app_.world().despawn(*entry->second);
                // Lets stale_panes_are_despawned_ones() tell this loss from one that a command
                // caused.
                despawned_.insert(victim);
                break;
            }
            default: break;
        }
    }

    // An entry alone proves nothing: its entity may be unset, or set and already despawned.
    bool live(view::ViewId id) {
        const auto entry = workspace_.state.view_entities.find(id);
        return entry != workspace_.state.view_entities.end() && entry->second && app_.world().is_alive(*entry->second);
    }

    std::string stale_panes_are_despawned_ones() {
        for (const auto& [tile_id, tile] : workspace_.tree.all()) {
            const ViewInstance* pane = tile.pane();
            // Only views that disturb() took in this step may lack an entity; any other such pane
            // means that a command dropped the entity and kept the pane.
            if (pane != nullptr && !live(pane->id) && !despawned_.contains(pane->id)) {
                return fmt::format("pane of view {} has no live entity", pane->id);
            }
        }
        return "";
    }

    void frame() {
        // Gathered first and removed afterwards, because remove_leaf() changes the tree that the
        // loop walks.
        std::vector<TileId> stale;
        for (const auto& [tile_id, tile] : workspace_.tree.all()) {
            if (tile.pane() != nullptr && !live(tile.pane()->id)) stale.push_back(tile_id);
        }
        for (const TileId tile_id : stale) workspace_.remove_leaf(app_.world(), tile_id);
        despawned_.clear();
        // Follows the removals, since they can leave empty or one-child containers behind.
        workspace_.tree.simplify();
        workspace_.tree.layout(Rect{0, 0, 900, 600}, 0.5f, 28.0f);
    }

    // Checks each mapping both ways: from the panes to view_tiles and titles, then from those back
    // to the panes. The first fault found is returned.
    std::string invariants() {
        const WorkspaceState& state = workspace_.state;
        const Tiles& tree = workspace_.tree;
        std::size_t viewports = 0;
        std::set<std::string> titles;
        std::size_t panes = 0;
        for (const auto& [tile_id, tile] : tree.all()) {
            const std::optional<TileId> parent = tree.parent_of(tile_id);
            if (const ViewInstance* pane = tile.pane()) {
                ++panes;
                if (!live(pane->id)) return fmt::format("view {} kept a pane without an entity", pane->id);
                // contains() guards at(), which would throw instead of naming the fault.
                if (!state.view_tiles.contains(pane->id) || state.view_tiles.at(pane->id) != tile_id) {
                    return fmt::format("view {} does not map to its pane", pane->id);
                }
                if (!titles.insert(pane->title).second) return fmt::format("title {} shown twice", pane->title);
                const auto entry = state.titles.entries().find(pane->title);
                if (entry == state.titles.entries().end() || entry->second.holder != pane->id) {
                    return fmt::format("title {} is not held by its view", pane->title);
                }
                if (app_.world().has<viewport::ViewportState>(*state.view_entities.at(pane->id))) ++viewports;
                // Holds for a lone pane too: it may not be the root itself.
                if (!parent || tree.get(*parent)->tabs() == nullptr) return "a pane outside a tab group";
                continue;
            }
            const std::vector<TileId> children = tile.children();
            if (children.empty()) return "an empty container";
            // A tab group of one is normal, a split of one is not.
            if (children.size() == 1 && tile.tabs() == nullptr) return "a split of one child";
            if (const Linear* split = tile.linear()) {
                for (const TileId child : children) {
                    // Only direct children count: a horizontal split inside a tab group inside
                    // another horizontal split is allowed.
                    const Linear* inner = tree.get(child)->linear();
                    if (inner != nullptr && inner->dir == split->dir) return "nested splits of one direction";
                }
            }
            // The root alone may lack a parent.
            if (!parent && tree.root() != tile_id) return "an unreachable tile";
        }
        if (viewports == 0) return "no viewport left";
        for (const auto& [view_id, tile_id] : state.view_tiles) {
            if (tree.get(tile_id) == nullptr || tree.get(tile_id)->pane() == nullptr) {
                return fmt::format("view {} maps to no pane", view_id);
            }
        }
        for (const auto& [title, entry] : state.titles.entries()) {
            // Freed titles stay listed without a holder and are passed over.
            if (entry.holder && !titles.contains(title)) return fmt::format("title {} held by no pane", title);
        }
        // Catches entities that outlived their pane, which the walk over the tiles cannot see.
        if (app_.alive() != panes) return fmt::format("{} entities for {} panes", app_.alive(), panes);
        return "";
    }

    std::mt19937 random_;
    testing::WorkspaceApp app_;
    ViewerWorkspace workspace_;
    // Grows only; a leaf placed again is not added again.
    std::vector<ViewerLayout> declared_;
    // Covers the time since the last frame() only.
    std::set<view::ViewId> despawned_;
};

TEST(WorkspaceProperty, RandomCommandSequencesKeepTheInvariants) {
    std::size_t failures = 0;
    std::string first;
    for (std::uint32_t seed = 0; seed < 10000; ++seed) {
        const std::string broken = RandomRun(seed).check_sequence();
        if (broken.empty()) continue;
        // Compares the old count, so the text of the first failing seed is kept while the loop
        // goes on counting.
        if (failures++ == 0) first = fmt::format("seed {}: {}", seed, broken);
    }
    EXPECT_EQ(failures, 0U) << first;
}

}  // namespace
}  // namespace tarquen_editor::workspace
