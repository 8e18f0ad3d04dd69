/*
 * Spawns one tagged entity for each collider-backed geometry, each joint and each site of a model,
 * so that gizmos can be drawn from the tags. Each entity is parented to its link, or to `root`
 * when it has none, and holds a transform relative to that parent, so it moves along with the
 * body. The tags copy what they need from the model.
 */
#include "gizmo_tag_entities.hpp"

#include "placement.hpp"

#include <render_platform/app/transform.hpp>

#include <cmath>

namespace zirivirid::visual::detail {

namespace app = render_platform::app;
using tarquen_scene_descriptor::multibody::JointType;
using tarquen_scene_descriptor::multibody::site::SiteShape;

namespace {

// `links` is indexed by the model's link number without a check, so it must hold an entity for
// every link in use.
app::Entity owner_of(const std::optional<std::size_t>& link, std::span<const app::Entity> links, app::Entity root) {
    return link ? links[*link] : root;
}

void spawn_tag(app::Commands& commands, app::Entity parent, const app::Transform& transform, auto tag) {
    commands.spawn(transform, app::GlobalTransform(), std::move(tag)).set_parent(parent);
}

app::Transform placed(const Eigen::Vector3f& position, const Eigen::Quaternionf& rotation) {
    app::Transform transform = app::Transform::from_translation(position);
    transform.rotation = rotation;
    return transform;
}

// Link 0 stands for the world, so only links from 1 on count as `link`. Every parent that is not a
// link is reported as `mocap`.
ColliderOwnerKind owner_kind(const rararerud_core::model::collider::ColliderParent& parent) {
    if (parent.kind != rararerud_core::model::collider::ColliderParent::Kind::Link) return ColliderOwnerKind::mocap;
    return parent.index == 0 ? ColliderOwnerKind::world : ColliderOwnerKind::link;
}

// Revolute and slide joints get an axis, and only slide joints get limits. For other types these
// fields keep the tag's defaults.
JointGizmosTag joint_tag(const rararerud_hl::model::joint::ApparentJoint& joint) {
    JointGizmosTag tag;
    tag.name = joint.name;
    tag.kind = static_cast<std::uint8_t>(joint.type_);
    if (joint.type_ == JointType::Revolute || joint.type_ == JointType::Slide) tag.axis = joint.axis;
    if (joint.type_ == JointType::Slide) {
        // Both ends must be finite. A range from 0 to infinity is not limited, though its values
        // are still copied.
        tag.limited = std::isfinite(joint.pos_limit.lower) && std::isfinite(joint.pos_limit.upper);
        tag.lower = joint.pos_limit.lower;
        tag.upper = joint.pos_limit.upper;
    }
    return tag;
}

}  // namespace

void spawn_gizmo_tags(app::Commands& commands, const rararerud_hl::model::apparent::ApparentModel& apparent,
                      const rararerud_core::model::scene::LowPhyScene& scene, const rararerud_sites::model::SiteModel& sites,
                      std::span<const app::Entity> links, app::Entity root) {
    // Geometries and their collider maps are matched by position, and the loop ends with the
    // shorter list.
    for (std::size_t g = 0; g < apparent.geometries.size() && g < apparent.geom_low_maps.size(); ++g) {
        const auto& geometry = apparent.geometries[g];
        const auto& low = apparent.geom_low_maps[g];
        // Geometries without colliders get no tag. This also keeps the lookup of the first
        // collider below from running on an empty range.
        if (!low.present || low.collider_count == 0) continue;
        ColliderGizmosTag tag{geometry, low.first_collider, low.collider_count,
                              owner_kind(scene.colliders.at(low.first_collider).parent)};
        spawn_tag(commands, owner_of(geometry.link, links, root),
                  placed(geometry.position, geometry_orientation(geometry.shape, geometry.orientation)), std::move(tag));
    }
    // Joints always belong to a link, so `root` is not a fallback here. The transform has no
    // rotation, and the direction is carried by the tag's axis.
    for (const auto& joint : apparent.joints) {
        spawn_tag(commands, links[joint.link], placed(joint.pos, Eigen::Quaternionf::Identity()), joint_tag(joint));
    }
    for (const auto& site : sites.sites) {
        const auto& descriptor = site.descriptor;
        // Capsules and cylinders get an extra quarter turn about X on top of their orientation,
        // while the other shapes use it unchanged.
        const bool along_y = descriptor.shape == SiteShape::Capsule || descriptor.shape == SiteShape::Cylinder;
        const Eigen::Quaternionf rotation =
            along_y ? quarter_turn_about_x(descriptor.orientation) : descriptor.orientation;
        SiteGizmosTag tag{descriptor.name, descriptor.material, descriptor.rgba, descriptor.size,
                          static_cast<std::uint8_t>(descriptor.shape)};
        spawn_tag(commands, owner_of(site.attachment, links, root), placed(descriptor.position, rotation), std::move(tag));
    }
}

}  // namespace zirivirid::visual::detail
