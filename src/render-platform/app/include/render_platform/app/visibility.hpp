#pragma once

// Visibility. `Visibility` is what an entity asks for; `InheritedVisibility`
// what it gets, computed in `PostUpdate` parents first:
//
//   Visibility  | below a parent           | without a parent
//   Inherited   | the parent's inherited   | visible
//   Visible     | visible                  | visible
//   Hidden      | hidden                   | hidden
//
// A parent without visibility components counts as visible.

#include <render_platform/app/plugin.hpp>
#include <render_platform/app/world.hpp>

#include <cstdint>

namespace render_platform::app {

enum class Visibility : std::uint8_t { Inherited, Visible, Hidden };

struct InheritedVisibility {
    /// False until first computed.
    bool visible = false;
    friend bool operator==(const InheritedVisibility&, const InheritedVisibility&) = default;
};

template <>
struct RequiredComponents<Visibility> {
    using type = Requires<InheritedVisibility>;
};

/// Computes `InheritedVisibility` the way `propagate_transforms` computes
/// transforms: an entity when its `Visibility` or `Parent` changed, its
/// `InheritedVisibility` is new or it lost its parent, and the subtree of
/// every entity whose answer changed. Writes only changed answers.
void propagate_visibility(World& world);

/// `propagate_visibility` in `PostUpdate`, as "render_platform::app::propagate_visibility".
class VisibilityPlugin final : public Plugin {
public:
    void build(App& app) override;
};

}  // namespace render_platform::app
