#pragma once

// Layout declarations: a tree of tab groups and horizontal and vertical
// splits whose leaves declare the view instances to show. Pure data, built
// before any world exists; nodes are immutable and shared by handle, so one
// declaration can sit in several places.

#include <tarquen_editor/view/components.hpp>
#include <tarquen_editor/view/identity.hpp>

#include <render_platform/app/reflect.hpp>

#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace tarquen_editor::layout {

/// One declared view instance.
struct ViewDeclaration {
    /// The base title of the instance's tab.
    std::string title;
    view::ViewIdentity identity;
    /// Unique per declaration; a declaration names one instance.
    view::ViewId id;
    /// Put on the instance's entity when it is materialized.
    view::ViewComponents components;
};

/// Read only from the top-level layout; nested layouts carry the default.
struct ViewerLayoutOptions {
    bool arrange_camera_viewports = false;
    friend bool operator==(const ViewerLayoutOptions&, const ViewerLayoutOptions&) = default;
};

struct ViewerLayoutKind;

/// One node of a layout with the layout's options.
struct ViewerLayout {
    std::shared_ptr<const ViewerLayoutKind> root;
    ViewerLayoutOptions options;

    /// A leaf of one view.
    static ViewerLayout view(ViewDeclaration declaration, ViewerLayoutOptions options = {});
    /// A tab group, the first child active.
    static ViewerLayout tabs(std::vector<ViewerLayout> children, ViewerLayoutOptions options = {});
    /// Children laid out left to right.
    static ViewerLayout horizontal(std::vector<ViewerLayout> children, ViewerLayoutOptions options = {});
    /// Children laid out top to bottom.
    static ViewerLayout vertical(std::vector<ViewerLayout> children, ViewerLayoutOptions options = {});
};

struct ViewerLayoutKind {
    struct View {
        ViewDeclaration declaration;
    };
    struct Tabs {
        std::vector<ViewerLayout> children;
    };
    struct Horizontal {
        std::vector<ViewerLayout> children;
    };
    struct Vertical {
        std::vector<ViewerLayout> children;
    };
    std::variant<View, Tabs, Horizontal, Vertical> node;

    /// The leaf's declaration, nullptr for a container.
    const ViewDeclaration* declaration() const noexcept;
};

/// Assembles the declaration of one new instance of the view type V. The
/// id is taken when the builder is made.
template <class V>
class ViewBuilder {
public:
    ViewBuilder() : title_(V::kTitle), identity_(V::kIdentity), id_(view::ViewId::next()) {}

    /// Puts `value` on the instance's entity (replacing an earlier value of C).
    template <render_platform::app::Reflectable C>
    ViewBuilder with_component(const C& value) && {
        components_.insert(value);
        return std::move(*this);
    }

    view::ViewId id() const noexcept { return id_; }

    /// A new leaf with the declaration, and default options.
    ViewerLayout build() && {
        return ViewerLayout::view(ViewDeclaration{std::move(title_), std::move(identity_), id_, std::move(components_)});
    }

private:
    std::string title_;
    view::ViewIdentity identity_;
    view::ViewId id_;
    view::ViewComponents components_;
};

/// V's builder: its own `builder()` when it states one, else the default.
template <class V>
ViewBuilder<V> builder() {
    if constexpr (requires { { V::builder() } -> std::same_as<ViewBuilder<V>>; }) {
        return V::builder();
    } else {
        return ViewBuilder<V>();
    }
}

/// A leaf for a new instance of V, with a new id.
template <class V>
ViewerLayout new_view() {
    return builder<V>().build();
}

}  // namespace tarquen_editor::layout
