#pragma once

// The render meshes of one geometry: the geometry's local transform and one
// mesh with its material binding per render mesh.

#include <render_toolkit/scene/material_binding.hpp>

#include <render_platform/app/handle.hpp>
#include <render_platform/app/transform.hpp>
#include <render_platform/render/mesh.hpp>

#include <vector>

namespace render_toolkit::scene {

struct MeshBundle {
    MaterialBinding material;
    render_platform::app::Handle<render_platform::render::Mesh> mesh;
};

struct MeshBundles {
    render_platform::app::Transform transform;
    std::vector<MeshBundle> bundles;
};

}  // namespace render_toolkit::scene
