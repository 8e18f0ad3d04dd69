/*
 * Works out placements straight from local transforms by walking up the entity hierarchy, and
 * turns a world placement back into one relative to a given parent.
 */
#include <render_toolkit/spawn/track.hpp>

#include <render_platform/app/hierarchy.hpp>

#include <vorrik_log/log.hpp>

#include <Eigen/LU>

#include <string_view>

namespace render_toolkit::spawn::camera {
namespace {

constexpr std::string_view kLogTarget = "render_toolkit::spawn::camera";

}  // namespace

// The walk starts at `entity` itself, so `local` is read as a placement below it. Passing an
// identity `local` gives the entity's own world placement.
std::optional<render_platform::app::Transform> get_global_transform(const render_platform::app::Transform& local,
                                                                    render_platform::app::Entity entity,
                                                                    const render_platform::app::World& world) {
    using render_platform::app::Transform;
    Transform result = local;
    std::optional<render_platform::app::Entity> current = entity;
    while (current) {
        // Liveness is tested before the lookup, so a dead entity and one without a Transform end
        // the same way: an error and nullopt, with no partial result.
        const Transform* own = world.is_alive(*current) ? world.get<Transform>(*current) : nullptr;
        if (own == nullptr) {
            vorrik_log::error(kLogTarget, "Parent transform not found: {}", *current);
            return std::nullopt;
        }
        // Scale acts first, then rotation, then the offset.
        result.translation = own->translation + own->rotation * own->scale.cwiseProduct(result.translation);
        result.rotation = own->rotation * result.rotation;
        result.scale = own->scale.cwiseProduct(result.scale);
        const render_platform::app::Parent* parent = world.get<render_platform::app::Parent>(*current);
        current = parent == nullptr ? std::nullopt : std::optional(parent->get());
    }
    return result;
}

render_platform::app::Transform relative_to(const render_platform::app::GlobalTransform& parent_global,
                                            const render_platform::app::Transform& global) {
    // The parent's matrix must be invertible, which a zero scale on an axis rules out.
    const Eigen::Matrix4f local = parent_global.to_matrix().inverse() * render_platform::app::GlobalTransform::from(global).to_matrix();
    return render_platform::app::GlobalTransform(local.topRows<3>()).compute_transform();
}

}  // namespace render_toolkit::spawn::camera
