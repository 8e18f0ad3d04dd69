#pragma once

// A material made of a base material and an extension record that adds to
// it; stored in its own `Assets<ExtendedMaterial<B, E>>`. `draw_extended`
// lets the forward renderer draw the standard base of its entities with what
// the extension adds (`ExtensionDraw`).

#include <render_platform/render/image.hpp>
#include <render_platform/render/material.hpp>
#include <render_platform/render/mesh.hpp>

#include <render_platform/app/app.hpp>
#include <render_platform/app/assets.hpp>
#include <render_platform/app/query.hpp>
#include <render_platform/app/render_layers.hpp>
#include <render_platform/app/transform.hpp>
#include <render_platform/app/visibility.hpp>

#include <Eigen/Core>

#include <algorithm>
#include <vector>

namespace render_platform::render {

template <class B, class E>
struct ExtendedMaterial {
    B base;
    E extension;
};

/// A tiling detail normal map, blended onto the base normal map by
/// reoriented normal mapping where the base has one.
struct DetailNormalDraw {
    /// x, y: repeats per UV unit; z: strength of its tangent-space x and y; w: unread.
    const Eigen::Vector4f* detail = nullptr;
    /// None: nothing is blended.
    const app::Handle<Image>* texture = nullptr;
};

/// One entity to draw with a standard material.
struct StandardDraw {
    const Mesh3d* mesh;
    const StandardMaterial* material;
    const app::GlobalTransform* transform;
    const app::InheritedVisibility* inherited;
    const app::RenderLayers* layers;
    app::Entity entity;
    DetailNormalDraw detail = {};
};

/// What an extension adds to its base's draw: nothing, unless specialised.
template <class E>
struct ExtensionDraw {
    static DetailNormalDraw detail(const E&) { return {}; }
};

/// A resource: the further material types drawn by their standard base.
struct BaseMaterialDraws {
    using Emit = void (*)(void* context, const StandardDraw& draw);
    using Gather = void (*)(app::World& world, void* context, Emit emit);
    std::vector<Gather> gatherers;
};

namespace extended_detail {

template <class E>
void gather(app::World& world, void* context, BaseMaterialDraws::Emit emit) {
    using M = ExtendedMaterial<StandardMaterial, E>;
    const auto* materials = world.get_resource<app::Assets<M>>();
    if (materials == nullptr) return;
    for (auto [entity, mesh3d, material3d, transform, inherited, layers] :
         world.query<app::Entity, const Mesh3d, const MeshMaterial3d<M>, const app::GlobalTransform, app::Opt<const app::InheritedVisibility>,
                     app::Opt<const app::RenderLayers>>()) {
        const M* material = materials->get(material3d.material);
        if (material != nullptr) {
            emit(context, StandardDraw{&mesh3d, &material->base, &transform, inherited, layers, entity, ExtensionDraw<E>::detail(material->extension)});
        }
    }
}

}  // namespace extended_detail

/// Entities with a `MeshMaterial3d<ExtendedMaterial<StandardMaterial, E>>`
/// are drawn with the base material and `ExtensionDraw<E>`'s additions;
/// registering twice draws them once.
template <class E>
void draw_extended(app::App& app) {
    auto& gatherers = app.world().init_resource<BaseMaterialDraws>().gatherers;
    const BaseMaterialDraws::Gather gather = &extended_detail::gather<E>;
    if (std::find(gatherers.begin(), gatherers.end(), gather) == gatherers.end()) gatherers.push_back(gather);
}

}  // namespace render_platform::render
