#pragma once

// The view registry (a resource): one shared value of each view type under
// its identity. Plug-ins register their view types while the application
// is built; the workspace resolves instances through it afterwards.

#include <tarquen_editor/stop.hpp>
#include <tarquen_editor/view/identity.hpp>
#include <tarquen_editor/view/view.hpp>

#include <render_platform/app/app.hpp>

#include <vorrik_utils/error.hpp>

#include <fmt/format.h>

#include <memory>
#include <string_view>
#include <unordered_map>

namespace tarquen_editor::view {

/// A view identity registered twice: "View identity `{}` is already registered".
class ViewRegistrationError : public vorrik_utils::Error {
public:
    explicit ViewRegistrationError(const ViewIdentity& identity)
        : vorrik_utils::Error(fmt::format("View identity `{}` is already registered", identity)) {}
};

class ViewRegistry {
public:
    /// Stores `view` under `identity`, replacing one stored there.
    void insert(ViewIdentity identity, std::shared_ptr<const View> view);
    /// The view of the identity, nullptr when none is registered.
    std::shared_ptr<const View> get(std::string_view identity) const;
    bool contains(std::string_view identity) const { return views_.contains(identity); }
    std::size_t size() const noexcept { return views_.size(); }

private:
    std::unordered_map<ViewIdentity, std::shared_ptr<const View>, ViewIdentityHash, ViewIdentityEqual> views_;
};

/// Registers the view type V under `V::kIdentity`: stops with "failed to
/// register View: {}" when the identity is registered, before V's
/// `on_register` runs (so nothing of the duplicate is recorded).
template <class V>
render_platform::app::App& register_view(render_platform::app::App& app) {
    const ViewIdentity identity(V::kIdentity);
    if (app.world().init_resource<ViewRegistry>().contains(identity.text())) {
        stop(fmt::format("failed to register View: {}", ViewRegistrationError(identity).what()));
    }
    std::shared_ptr<const View> view = std::make_shared<const V>();
    view->on_register(app);
    expect_resource<ViewRegistry>(app.world())->insert(identity, std::move(view));
    return app;
}

}  // namespace tarquen_editor::view
