#pragma once

// The queued requests that change which views the workspace shows, the
// places a new view can go, and why a placement failed.

#include <tarquen_editor/layout.hpp>
#include <tarquen_editor/view/identity.hpp>
#include <tarquen_editor/view/materialize.hpp>
#include <tarquen_editor/workspace/tiles.hpp>
#include <tarquen_editor/workspace/title_selection.hpp>

#include <vorrik_utils/error.hpp>

#include <optional>
#include <string>
#include <variant>

namespace tarquen_editor::workspace {

/// Where `ShowAt` puts a view.
struct DockTarget {
    /// The tab group of the focused view, else of the hovered tab.
    struct CurrentTabs {};
    /// The tab group holding the view.
    struct TabsContaining {
        view::ViewId view;
    };
    /// A new tab group next to the one holding the view.
    struct SiblingOf {
        view::ViewId view;
    };
    /// A new tab group next to the largest visible group showing a view of
    /// the same identity; without one, like `Show`.
    struct AutoSibling {};

    std::variant<CurrentTabs, TabsContaining, SiblingOf, AutoSibling> target;

    /// "CurrentTabs", "TabsContaining(ViewId(n))", "SiblingOf(ViewId(n))",
    /// "AutoSibling".
    std::string debug_form() const;
};

enum class TitleAction { Hide, Reveal, Close };

struct ViewerCommand {
    /// The layout's root must be a view leaf in each of the three placements.
    struct Show {
        layout::ViewerLayout layout;
    };
    struct ShowAt {
        DockTarget target;
        layout::ViewerLayout layout;
    };
    /// As the last tab of the tab group.
    struct AddToTabs {
        TileId tabs;
        layout::ViewerLayout layout;
    };
    struct SetVisible {
        view::ViewId view;
        bool visible = true;
    };
    struct Close {
        view::ViewId view;
    };
    struct ApplyToTitles {
        ViewTitleSelection selection;
        TitleAction action = TitleAction::Hide;
    };

    std::variant<Show, ShowAt, AddToTabs, SetVisible, Close, ApplyToTitles> command;
};

/// Why a view could not be placed.
class ViewLifecycleError : public vorrik_utils::Error {
public:
    enum class Case { Materialize, ExpectedViewLeaf, DockTargetUnavailable };

    /// The inner error's text.
    static ViewLifecycleError materialize(const view::MaterializeViewError& error);
    /// "expected a ViewerLayout View leaf".
    static ViewLifecycleError expected_view_leaf();
    /// "dock target `{}` is not available", with the target's debug form.
    static ViewLifecycleError dock_target_unavailable(const DockTarget& target);

    Case which() const noexcept { return case_; }
    const std::optional<DockTarget>& target() const noexcept { return target_; }

private:
    ViewLifecycleError(Case which, std::string message);

    Case case_;
    std::optional<DockTarget> target_;
};

}  // namespace tarquen_editor::workspace
