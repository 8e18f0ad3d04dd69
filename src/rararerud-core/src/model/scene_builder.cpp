/*
 * Assembles a scene link by link into lists that refer to each other by index. The base is link 0,
 * add_link appends a link together with its joint, and colliders attach to links or mocaps already
 * present. Once the last link is in, compute_articulations cuts the links into the trees hanging
 * off the base and compute_dof_to_link maps DOFs back to links. finish moves the results out and
 * runs neither step, so both have to be called before it.
 */
#include "rararerud_core/model/scene_builder.hpp"

#include "inertia_check.hpp"

#include "vorrik_utils/check.hpp"
#include "vorrik_utils/error.hpp"
#include "vorrik_utils/format.hpp"

#include <fmt/format.h>

#include <array>
#include <cmath>
#include <string_view>
#include <variant>
#include <utility>

namespace rararerud_core::model::scene_builder {

namespace {

// Each velocity DOF gets six floats, the rotation part before the translation part. A hinge about
// z appends 0 0 1 0 0 0 and a slide along z appends 0 0 0 0 0 1. A ball or translation joint
// ignores the given axis and appends three unit axes, 18 floats.
void append_axes(std::vector<float>& axes, std::uint8_t kind, const Eigen::Vector3f& axis) {
    switch (kind) {
        case joint::kHinge: axes.insert(axes.end(), {axis.x(), axis.y(), axis.z(), 0.0f, 0.0f, 0.0f}); break;
        case joint::kSlide: axes.insert(axes.end(), {0.0f, 0.0f, 0.0f, axis.x(), axis.y(), axis.z()}); break;
        case joint::kBall:
            axes.insert(axes.end(), {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                     0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f});
            break;
        default:
            axes.insert(axes.end(), {0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f,
                                     0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f});
            break;
    }
}

// Zero for NaN as well, like a float max that ignores NaN.
float positive_or_zero(float value) { return value > 0.0f ? value : 0.0f; }

}  // namespace

// The base gets a zero inertia but no joint, so the first added link is link 1 with joint 0.
LowPhySceneBuilder::LowPhySceneBuilder(std::uint64_t primitive_axis) {
    scene_.primitive_axis = primitive_axis;
    scene_.links.push_back(link::Link{});
    link_inertias_.inertias.push_back(tarquen_math::spatial::spatial_inertia::RigidBodyInertia::zero());
}

// Returns the new link's index. The checks all run before the first append, so a refused
// description leaves the lists unchanged. The parent has to be present already, which keeps its
// index below the child's; the articulation split and the subtree mass sum depend on that order.
std::uint64_t LowPhySceneBuilder::add_link(const LowLinkDesc& desc) {
    if (desc.parent >= scene_.links.size()) {
        throw IndexError(fmt::format("Invalid parent link index {}", desc.parent));
    }
    if (desc.kind > joint::kTranslation) throw SceneBuildError(fmt::format("Invalid joint kind {}", desc.kind));
    if (desc.spring && desc.spring->mode > 2) {
        throw SceneBuildError(fmt::format("Invalid spring mode {}", desc.spring->mode));
    }
    if (desc.inertia) check_link_inertia(*desc.inertia);

    // The counts are read before the lists grow, so they are the new entries' indices. If link 1
    // has a ball joint with three velocity DOFs, a hinge added next gets n = 2, joint_index = 1
    // and vel_index = 3.
    const std::uint64_t n = scene_.links.size();
    const std::uint64_t joint_index = scene_.joints.joints.size();
    const std::uint64_t pos_index = scene_.num_dof_pos;
    const std::uint64_t vel_index = scene_.num_dof_vel;
    const bool single_dof = desc.kind == joint::kHinge || desc.kind == joint::kSlide;

    friction_losses_.friction_losses.push_back(desc.frictionloss);

    // Mode 1 stores the damping per velocity DOF as an acceleration term, mode 0 stores it per
    // joint as a force term, and mode 2 counts as no spring. Both lists grow in either branch,
    // with zeros where nothing applies, because a skipped entry would shift the indices of later
    // joints.
    if (desc.spring && desc.spring->mode != 2) {
        const SpringDesc& spring = *desc.spring;
        const bool acceleration_mode = spring.mode == 1;
        scene_.dof_acc_dampings.insert(scene_.dof_acc_dampings.end(), joint::dof_count(desc.kind),
                                       acceleration_mode ? positive_or_zero(spring.damping) : 0.0f);
        scene_.joint_force_dampings.push_back(acceleration_mode ? 0.0f : positive_or_zero(spring.damping));
        // A ball or translation spring has no reference pose here.
        if (single_dof) {
            scene_.dof_springs.push_back(
                constraint::DofSpring{pos_index, vel_index, spring.stiffness, spring.target_pos, acceleration_mode});
        }
    } else {
        scene_.joint_force_dampings.push_back(0.0f);
        scene_.dof_acc_dampings.insert(scene_.dof_acc_dampings.end(), joint::dof_count(desc.kind), 0.0f);
    }

    // Points into dof_limits for a hinge or slide and into spherical_limits for a ball, so it has
    // meaning only together with the joint kind. A translation joint keeps kNoIndex even with
    // finite bounds.
    std::uint64_t limit_index = kNoIndex;
    // One finite bound is enough: a hinge range of -inf to 1.5 still makes a limit, with the
    // infinite side stored as it is.
    const bool limited = std::isfinite(desc.limit_range.lower) || std::isfinite(desc.limit_range.upper);
    auto& limits = scene_.dof_constraints;
    if (limited && single_dof) {
        limit_index = limits.dof_limits.size();
        limits.dof_limits.push_back(constraint::DofLimit{desc.limit_force, vel_index, pos_index,
                                                         desc.limit_range.lower, desc.limit_range.upper});
    } else if (limited && desc.kind == joint::kBall) {
        limit_index = limits.spherical_limits.size();
        limits.spherical_limits.push_back(
            constraint::SphericalLimit{desc.limit_force, vel_index, pos_index, desc.limit_range.upper});
    }

    scene_.joints.joints.push_back(joint::LowJoint{pos_index, vel_index, limit_index, n, desc.friction_damping,
                                                   desc.axis, desc.ref_, desc.kind});
    armatures_.armatures.push_back(desc.armature);
    append_axes(scene_.local_dof_axes, desc.kind, desc.axis);
    scene_.num_dof_vel += joint::dof_count(desc.kind);
    scene_.num_dof_pos += joint::pos_count(desc.kind);

    // The last field marks a link given no inertia. Such a link still gets a zero entry below, so
    // that links and inertias share their indices.
    scene_.links.push_back(link::Link{desc.parent, {}, {}, desc.joint_transform, joint_index, !desc.inertia});
    link_inertias_.inertias.push_back(
        desc.inertia.value_or(tarquen_math::spatial::spatial_inertia::RigidBodyInertia::zero()));
    scene_.links[desc.parent].children.push_back(n);
    return n;
}

std::uint64_t LowPhySceneBuilder::add_mocap(const tarquen_math::spatial::transform::PluckerTransform& pose) {
    scene_.mocaps.push_back(mocap::Mocap{{}, pose});
    return scene_.mocaps.size() - 1;
}

// Colliders name a material by the returned index, and add_collider refuses an index not yet
// present, so materials are added first.
std::uint64_t LowPhySceneBuilder::add_phys_material(const collider::PhysMaterial& material) {
    materials_.materials.push_back(material);
    return materials_.materials.size() - 1;
}

namespace {

/// `SceneBuildError` naming collider `index` unless `value` is finite and
/// positive (or zero, where `zero_ok`).
void check_size(std::uint64_t index, std::string_view what, float value, bool zero_ok = false) {
    // NaN fails both comparisons, but +inf passes them, hence the separate finiteness test.
    const bool in_range = zero_ok ? value >= 0.0f : value > 0.0f;
    if (in_range && std::isfinite(value)) return;
    throw SceneBuildError(fmt::format("collider {} {} must be finite and {}, got {}", index, what,
                                      zero_ok ? "non-negative" : "positive", vorrik_utils::format::debug_f32(value)));
}

void check_extents(std::uint64_t index, std::string_view what, const Eigen::Vector3f& extents) {
    static constexpr std::array<std::string_view, 3> kAxis = {"x", "y", "z"};
    for (int k = 0; k < 3; ++k) check_size(index, fmt::format("{} {}", what, kAxis[k]), extents[k]);
}

/// Sizes a narrow phase and a broad phase can work with: a sphere of radius
/// +inf would otherwise fall through everything without an error.
void check_shape_size(std::uint64_t index, const collider::Shape& shape) {
    using S = collider::Shape;
    if (const auto* s = std::get_if<S::Sphere>(&shape.value)) {
        check_size(index, "sphere radius", s->radius);
    } else if (const auto* c = std::get_if<S::Cylinder>(&shape.value)) {
        check_size(index, "cylinder half height", c->half_height);
        check_size(index, "cylinder radius", c->radius);
    } else if (const auto* c = std::get_if<S::Capsule>(&shape.value)) {
        // Zero is accepted because a capsule without a straight part is still a sphere of its
        // radius.
        check_size(index, "capsule half height", c->half_height, true);
        check_size(index, "capsule radius", c->radius);
    } else if (const auto* b = std::get_if<S::Cuboid>(&shape.value)) {
        check_extents(index, "cuboid half extent", b->half_extents);
    } else if (const auto* e = std::get_if<S::Ellipsoid>(&shape.value)) {
        check_extents(index, "ellipsoid semi-axis", e->half_extents);
    }
}

}  // namespace

LowPhySceneBuilder& LowPhySceneBuilder::add_collider(const collider::Collider& collider) {
    if (collider.mask[0] == 0 && collider.mask[1] == 0) {
        throw SceneBuildError("collision mask of the collider is all zero. no need add it for collision");
    }
    if (collider.material_index >= materials_.materials.size()) {
        throw IndexError(fmt::format("material_index {} out of range ({})", collider.material_index,
                                     materials_.materials.size()));
    }
    // The parent is checked before the collider is appended, so a bad parent
    // leaves no collider that no body lists.
    const bool on_link = collider.parent.kind == collider::ColliderParent::Kind::Link;
    const std::uint64_t bodies = on_link ? scene_.links.size() : scene_.mocaps.size();
    if (collider.parent.index >= bodies) {
        throw IndexError(fmt::format("collider parent {} index {} out of range ({})", on_link ? "link" : "mocap",
                                     collider.parent.index, bodies));
    }
    check_shape_size(scene_.colliders.size(), collider.shape);
    const std::uint64_t c = scene_.colliders.size();
    scene_.colliders.push_back(collider);
    auto& list = on_link ? scene_.links[collider.parent.index].colliders : scene_.mocaps[collider.parent.index].colliders;
    list.push_back(c);
    return *this;
}

// Cuts links 1 onward into consecutive runs, each starting at a child of the base. With parents 0,
// 1, 0, 3 for links 1 to 4, the runs are links 1-2 and 3-4. A tree's links must therefore be added
// without another tree in between: with parents 0, 0, 1, link 3 points before the open run's start
// at 2 and fails the check.
void LowPhySceneBuilder::compute_articulations() {
    const auto& links = scene_.links;
    const auto& joints = scene_.joints.joints;
    articulation::ArticulationSet set;
    set.reset(links.size());

    struct Open {
        std::uint64_t link_start;
        bool has_acc_damping;
    };
    std::optional<Open> open;
    const auto close = [&](std::uint64_t link_end) {
        if (!open) return;
        const std::uint64_t index = set.articulations.size();
        // The running matrix size before it grows is this articulation's offset to its dense
        // square block: 2 and then 3 DOFs give offsets 0 and 4 and a total of 13.
        articulation::Articulation a(links, joints, open->link_start, link_end - open->link_start,
                                     set.mass_matrix_size, open->has_acc_damping);
        set.mass_matrix_size += a.num_dof * a.num_dof;
        for (std::uint64_t i = open->link_start; i < link_end; ++i) set.link_to_articulation[i] = index;
        set.articulations.push_back(std::move(a));
    };

    for (std::uint64_t i = 1; i < links.size(); ++i) {
        const auto& parent = links[i].parent;
        if (!parent) vorrik_utils::panic("parent must exist for non-base link");
        if (*parent == 0) {
            close(i);
            open = Open{i, false};
        } else {
            if (!open) vorrik_utils::panic("builder must exist");
            vorrik_utils::check::that(*parent >= open->link_start, "parent >= builder.link_start");
        }
        const joint::LowJoint& j = joints[links[i].joint];
        for (std::uint64_t k = 0; k < j.num_dof(); ++k) {
            if (scene_.dof_acc_dampings[j.dof_vel_index + k] > 0.0f) open->has_acc_damping = true;
        }
    }
    // No root link follows the last run to close it, so it is closed here. With the base alone
    // nothing is open and the set stays without articulations.
    close(links.size());
    scene_.articulations = std::move(set);
}

// Writes one link index per velocity DOF: a ball on link 1 and a hinge on link 2 give 1, 1, 1, 2.
void LowPhySceneBuilder::compute_dof_to_link() {
    scene_.dof_to_link.assign(scene_.num_dof_vel, 0);
    for (std::uint64_t i = 1; i < scene_.links.size(); ++i) {
        const joint::LowJoint& j = scene_.joints.joints[scene_.links[i].joint];
        for (std::uint64_t k = 0; k < j.num_dof(); ++k) scene_.dof_to_link[j.dof_vel_index + k] = i;
    }
}

BuiltScene LowPhySceneBuilder::finish() && {
    return BuiltScene{std::move(scene_), std::move(link_inertias_), std::move(armatures_),
                      std::move(friction_losses_), std::move(materials_)};
}

}  // namespace rararerud_core::model::scene_builder
