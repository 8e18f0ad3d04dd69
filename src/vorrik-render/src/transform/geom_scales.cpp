/*
 * Shows per-world geometry sizes by scaling the existing visuals: each scale is the wanted size
 * divided by the size in the model. Scenes are matched to size entries by index, and so are the
 * geometries within a scene, so both sides must keep the model's order.
 */
#include <vorrik_render/transform/geom_scales.hpp>

#include <zirivirid/visual/scene_visualization.hpp>

#include <rararerud/rararerud.hpp>
#include <rararerud_hl/model/apparent.hpp>
#include <rararerud_hl/model/viewer.hpp>
#include <render_platform/app/transform.hpp>
#include <render_platform/app/world.hpp>

#include <algorithm>

namespace vorrik_render::transform {

namespace rp = render_platform::app;
using tarquen_scene_descriptor::multibody::geom::ShapeType;

namespace {

/// `size / base`, or 1 for a base that is not positive.
float ratio(float size, float base) { return base > 0.0F ? size / base : 1.0F; }

// Scales per local axis. A box of model size {0.25, 0.25, 0.1} that should be {0.5, 0.25, 0.2}
// gets {2, 1, 2}.
Eigen::Vector3f scale_of(ShapeType shape, const std::array<float, 3>& size, const std::array<float, 3>& base) {
    switch (shape) {
        case ShapeType::Sphere:
            return Eigen::Vector3f::Constant(ratio(size[0], base[0]));
        case ShapeType::Capsule:
        case ShapeType::Cylinder:
            // The first size drives x and z and the second drives y, the long axis of the visual.
            // From {0.1, 0.3} to {0.1, 0.6} gives {1, 2, 1}: longer, but no thicker.
            return {ratio(size[0], base[0]), ratio(size[1], base[1]), ratio(size[0], base[0])};
        case ShapeType::Box:
        case ShapeType::Ellipsoid:
            return {ratio(size[0], base[0]), ratio(size[1], base[1]), ratio(size[2], base[2])};
        default:
            // Other shapes have no size to scale by here and are shown as modelled.
            return Eigen::Vector3f::Ones();
    }
}

void set_scale(rp::World& world, rp::Entity geometry, const Eigen::Vector3f& scale) {
    // An entity without a transform is skipped silently.
    if (rp::Mut<rp::Transform> transform = world.get_mut<rp::Transform>(geometry)) transform->scale = scale;
}

}  // namespace

void UpdateGeomVisualScales::apply(rp::World& world) {
    const auto* sim = world.get_resource<rararerud::rararerud::RarareRud>();
    // Both checks come before the first write, so a throw leaves the visuals untouched.
    if (sim == nullptr) throw vorrik_utils::Error("geom visual scale system params should be valid: Resource does not exist");
    if (!sim->model()) throw vorrik_utils::Error("Model not set");
    const rararerud_hl::model::viewer::SceneTreeViewer viewer(*sim->model());
    const auto& geometries = viewer.apparent().geometries;
    rp::Column<zirivirid::scene::SceneVisualization>* scenes = world.column<zirivirid::scene::SceneVisualization>();
    if (scenes == nullptr) return;
    // Surplus scenes or entries are ignored: with three scenes and two entries the third scene
    // keeps its scales.
    const std::size_t paired = std::min<std::size_t>(scenes->size(), sizes.size());
    for (std::uint32_t at = 0; at < paired; ++at) {
        const std::vector<rp::Entity>& entities = scenes->value_at(at).geometries;
        const auto& entry = sizes[at];
        if (!entry) {
            // No entry means the model's own sizes. The scale must be set back to 1, since an
            // earlier update may have changed it.
            for (const rp::Entity geometry : entities) set_scale(world, geometry, Eigen::Vector3f::Ones());
            continue;
        }
        const std::size_t n = std::min({entry->size(), geometries.size(), entities.size()});
        for (std::size_t i = 0; i < n; ++i) {
            set_scale(world, entities[i], scale_of(geometries[i].shape, (*entry)[i], geometries[i].size));
        }
    }
}

}  // namespace vorrik_render::transform
