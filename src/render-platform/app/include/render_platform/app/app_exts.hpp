#pragma once

// Adding a plug-in that several others need, once: the first plug-in that
// asks for it adds it, the others find it registered.

#include <render_platform/app/app.hpp>

namespace render_platform::app {

/// Adds a default-built P unless a plug-in of type P is already added.
/// Adding after the application finished fails as `add_plugins` does.
template <class P>
App& add_plugin_if_not(App& app) {
    if (!app.is_plugin_added<P>()) app.add_plugins(P{});
    return app;
}

}  // namespace render_platform::app
