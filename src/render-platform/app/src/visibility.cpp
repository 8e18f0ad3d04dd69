/*
 * Works out which entities are visible through their ancestors. VisibilityPlugin runs
 * propagate_visibility in PostUpdate, and the shared propagation code applies VisibilityRules to
 * roots and children.
 */
#include <render_platform/app/visibility.hpp>

#include <render_platform/app/app.hpp>

#include "propagation.hpp"

namespace render_platform::app {

namespace {

struct VisibilityRules {
    // A root has nothing to inherit from, so Inherited counts as visible here.
    InheritedVisibility root(Visibility own) const { return {own != Visibility::Hidden}; }
    InheritedVisibility child(const InheritedVisibility& parent, Visibility own) const {
        switch (own) {
            case Visibility::Inherited:
                return parent;
            case Visibility::Visible:
                // An explicit Visible overrides the parent, so such a child shows even below a
                // hidden one.
                return {true};
            case Visibility::Hidden:
                break;
        }
        return {false};
    }
};

}  // namespace

void propagate_visibility(World& world) {
    propagation::propagate<Visibility, InheritedVisibility>(world, VisibilityRules{});
}

void VisibilityPlugin::build(App& app) {
    app.add_systems(PostUpdate{}, system("render_platform::app::propagate_visibility", propagate_visibility));
}

}  // namespace render_platform::app
