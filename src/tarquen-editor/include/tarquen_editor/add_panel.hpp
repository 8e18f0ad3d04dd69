#pragma once

// The add-panel registry (a resource): the entries of every tab group's
// add-panel menu, one per view type, in registration order.

#include <tarquen_editor/layout.hpp>
#include <tarquen_editor/stop.hpp>
#include <tarquen_editor/view/identity.hpp>

#include <render_platform/app/app.hpp>

#include <vorrik_utils/error.hpp>

#include <fmt/format.h>

#include <string>
#include <string_view>
#include <vector>

namespace tarquen_editor::add_panel {

struct RegisteredAddPanelItem {
    /// The menu text.
    std::string label;
    view::ViewIdentity identity;
    /// A leaf for a new instance (with a new id) of the entry's view type.
    layout::ViewerLayout (*create)();
    /// Several instances at once, or the entry controls the one type's instances.
    bool allow_multiple = false;
};

struct AddPanelRegistry {
    std::vector<RegisteredAddPanelItem> items;
};

/// An entry's identity registered twice: "Add Panel item `{}` is registered".
class AddPanelRegistrationError : public vorrik_utils::Error {
public:
    explicit AddPanelRegistrationError(std::string_view identity)
        : vorrik_utils::Error(fmt::format("Add Panel item `{}` is registered", identity)) {}
};

/// Appends the entry of view type V; stops with "failed to register Add
/// Panel item: {}" when an entry has V's identity. Labels may repeat.
template <class V>
render_platform::app::App& register_add_panel(render_platform::app::App& app, std::string_view label,
                                              bool allow_multiple) {
    app.world().init_resource<AddPanelRegistry>();
    std::string owned(label);
    render_platform::app::Mut<AddPanelRegistry> registry = expect_resource<AddPanelRegistry>(app.world());
    for (const RegisteredAddPanelItem& item : registry.read().items) {
        if (item.identity.text() == V::kIdentity) {
            stop(fmt::format("failed to register Add Panel item: {}", AddPanelRegistrationError(V::kIdentity).what()));
        }
    }
    registry->items.push_back(RegisteredAddPanelItem{std::move(owned), view::ViewIdentity(V::kIdentity),
                                                     &layout::new_view<V>, allow_multiple});
    return app;
}

}  // namespace tarquen_editor::add_panel
