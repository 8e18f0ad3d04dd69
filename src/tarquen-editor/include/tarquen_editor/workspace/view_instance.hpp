#pragma once

// The payload of a workspace pane: one shown view instance.

#include <tarquen_editor/view/identity.hpp>

#include <string>

namespace tarquen_editor::workspace {

struct ViewInstance {
    /// The unique title from the workspace's title index, shown in the tab.
    std::string title;
    view::ViewIdentity identity;
    view::ViewId id;
};

}  // namespace tarquen_editor::workspace
