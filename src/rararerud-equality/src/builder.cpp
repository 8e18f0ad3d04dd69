/*
 * Compiles the scene's equality constraints from names and scene frames into low-level indices and
 * anchors in low-level frames. Names go through `Resolver`, which yields a `Frame` per body end;
 * the connect and weld builders use its initial world pose to derive whatever the scene leaves
 * out, then move the result into the low-level frame. `build` attaches the checked spring to each
 * entry and stores the finished `EqualityModel` in the model. It reads components that must
 * already exist, hence the declared dependencies.
 */
#include "rararerud_equality/builder.hpp"

#include "rararerud_equality/low/constraint.hpp"
#include "rararerud_equality/low/model.hpp"

#include <rararerud_core/pipeline/constraints/force.hpp>
#include <rararerud_hl/compile/linktree/linktree.hpp>
#include <rararerud_hl/model/apparent.hpp>
#include <rararerud_hl/model/link.hpp>
#include <rararerud_hl/refuse.hpp>
#include <rararerud_sites/builder.hpp>
#include <rararerud_sites/model.hpp>
#include <vorrik_utils/format.hpp>

#include <fmt/format.h>

#include <variant>

namespace rararerud_equality::builder {

namespace {

namespace tsd = tarquen_scene_descriptor;
namespace hl_model = rararerud_hl::model;
using low::model::ConstraintForceModel;
using low::model::Entity;

using rararerud_hl::error::refuse;

/// A body end as the compile sees it: its low-level entity, where its
/// scene frame sits in the entity's frame, and its initial world pose.
struct Frame {
    // Left at its default this is link 0, so a default `Frame` stands for the world.
    Entity entity;
    /// The scene frame's rotation and origin in the entity's low-level frame.
    Eigen::Matrix3f rotation_in_low = Eigen::Matrix3f::Identity();
    Eigen::Vector3f origin_in_low = Eigen::Vector3f::Zero();
    hl_model::link::Pose world;

    // With the scene origin at (0, 0, 1) in the low-level frame and no rotation, p = (1, 0, 0)
    // becomes (1, 0, 1).
    Eigen::Vector3f to_low(const Eigen::Vector3f& p) const { return rotation_in_low * p + origin_in_low; }
    /// A rotation between scene frames as one between the entities' frames.
    static Eigen::Quaternionf relative_in_low(const Frame& a, const Eigen::Matrix3f& relative, const Frame& b) {
        // Read right to left: b's low-level frame to b's scene frame, across to a's scene frame,
        // then to a's low-level frame. Normalizing removes the rounding of the matrix products.
        return Eigen::Quaternionf(a.rotation_in_low * relative * b.rotation_in_low.transpose()).normalized();
    }
};

// Holds references only, so it must not outlive the model components it looks names up in.
struct Resolver {
    const hl_model::apparent::ApparentModel& apparent;
    const hl_model::link::InitialLinkWorldPoses& poses;
    const rararerud_sites::model::SiteModel& sites;

    Frame link(const std::string& name) const {
        const auto found = apparent.link_names.find(name);
        // Relies on `refuse` not returning, as the end iterator would be dereferenced next.
        if (found == apparent.link_names.end()) refuse(fmt::format("invalid link name: {}", name));
        return link_at(found->second);
    }

    Frame link_at(std::size_t index) const {
        const auto& map = apparent.link_low_maps.at(index);
        Frame out;
        if (const auto* mocap = std::get_if<hl_model::link::LowLinkMap::Mocap>(&map.target)) {
            out.entity = {Entity::Kind::Mocap, mocap->index};
        } else {
            const auto& run = std::get<hl_model::link::LowLinkMap::Link>(map.target);
            // A scene link maps to a run of consecutive low-level links and the last one is taken
            // as the body: first 3 with count 2 gives link 4. The run must hold at least one link.
            out.entity = {Entity::Kind::Link, run.first + run.count - 1};
        }
        if (map.offset) {
            // The stored rotation leads from the low-level frame to the scene frame; `to_low`
            // needs the opposite direction, hence the transpose. Without an offset the two frames
            // coincide and the identity defaults stay.
            out.rotation_in_low = map.offset->rotation.transpose();
            out.origin_in_low = map.offset->translation;
        }
        // Entry 0 of the initial poses is the first link, not the world.
        out.world = poses.poses.at(index);
        return out;
    }

    /// The site's body, and the site's own frame in that body's scene frame.
    std::pair<Frame, hl_model::link::Pose> site(const std::string& name) const {
        const auto found = sites.names.find(name);
        if (found == sites.names.end()) refuse(fmt::format("Site {} not found", name));
        const auto& site = sites.sites.at(found->second);
        // A site with no attachment belongs to the world, so its local pose is already a world
        // pose.
        const Frame body = site.attachment ? link_at(*site.attachment) : Frame{};
        return {body, {Eigen::Quaternionf(site.local_rotation), site.descriptor.position}};
    }
};

/// Refuses a spring whose impedance curve would fail every step.
ConstraintForceModel impedance_of(const tsd::force::ImpedanceSpring& spring, std::string_view kind, std::size_t index,
                                  const std::optional<std::string>& name) {
    const auto& curve = spring.impedance;
    // Written as a negated comparison so that a NaN power is refused too. A curve that does not
    // vary passes whatever its power is.
    if (rararerud_core::pipeline::constraints::force::impedance_varies(curve) && !(curve.power >= 1.0f)) {
        refuse(fmt::format("Equality {} {}: impedance power {} must be at least 1", kind,
                           name ? vorrik_utils::format::quoted(*name) : std::to_string(index),
                           vorrik_utils::format::debug_f32(curve.power)));
    }
    return ConstraintForceModel{ConstraintForceModel::Impedance{spring}};
}

/// Sets the two ends of a connect or weld at the sites `name_a` and
/// `name_b`; returns the relative rotation that makes the site frames
/// coincide, between the two entities' frames.
template <class Low>
Eigen::Quaternionf place_at_sites(Low& out, const Resolver& r, const std::string& name_a, const std::string& name_b) {
    // Touches only the members that connects and welds share; storing or dropping the returned
    // rotation is up to the caller.
    const auto [a, site_a] = r.site(name_a);
    const auto [b, site_b] = r.site(name_b);
    out.entity_a = a.entity;
    out.anchor_a = a.to_low(site_a.translation);
    out.entity_b = b.entity;
    out.anchor_b = b.to_low(site_b.translation);
    // Body b sits at S_a·S_bᵀ in body a.
    const Eigen::Matrix3f relative = site_a.rotation.toRotationMatrix() * site_b.rotation.toRotationMatrix().transpose();
    return Frame::relative_in_low(a, relative, b);
}

// Fills in the ends and anchors; `force_model` is left for `build` to set. With a link anchor, b's
// anchor is derived from the initial poses so that both anchors start at the same world point and
// the error begins at zero.
low::model::LowEqualityConnect build_connect(const tsd::constraint::EqualityConnect& c, const Resolver& r) {
    low::model::LowEqualityConnect out;
    out.active = c.active;
    if (const auto* la = std::get_if<tsd::constraint::ConnectConstraintType::LinkAnchor>(&c.connect_type.value)) {
        const Frame a = r.link(la->link_a);
        out.entity_a = a.entity;
        out.anchor_a = a.to_low(la->anchor);
        // The anchor's world position in the initial pose.
        const Eigen::Vector3f p = a.world.rotation * la->anchor + a.world.translation;
        if (la->link_b) {
            const Frame b = r.link(*la->link_b);
            out.entity_b = b.entity;
            // Applies the inverse of b's initial pose: with b unrotated at (2, 0, 0), p = (3, 0,
            // 0) becomes (1, 0, 0) in b's scene frame.
            out.anchor_b = b.to_low(b.world.rotation.conjugate() * (p - b.world.translation));
        } else {
            out.entity_b = Entity::world();
            out.anchor_b = p;
        }
    } else {
        const auto& pair = std::get<tsd::constraint::ConnectConstraintType::SitePair>(c.connect_type.value);
        // The relative rotation is dropped, since a connect leaves orientation free. The anchors
        // come from the sites alone, so unlike a link anchor they need not coincide in the initial
        // pose.
        place_at_sites(out, r, pair.site_a, pair.site_b);
    }
    return out;
}

// Reduces each way of describing a weld to one form: a point in each body that must coincide, and
// the rotation of b in a. `force_model` is again left to `build`.
low::model::LowEqualityWeld build_weld(const tsd::constraint::EqualityWeld& weld, const Resolver& r) {
    low::model::LowEqualityWeld out;
    out.active = weld.active;
    if (const auto* la = std::get_if<tsd::constraint::WeldConstraintType::LinkAnchor>(&weld.weld_type.value)) {
        // Without link_b the weld is to the world, whose frame is the identity.
        const Frame b = la->link_b ? r.link(*la->link_b) : Frame{};
        const Frame a = r.link(la->link_a);
        Eigen::Vector3f point_a;
        Eigen::Matrix3f relative;
        // Without an anchor the error is measured at a point of the bodies:
        // b's origin, or a's where it starts when b is the world, so the
        // lever arm does not grow with the distance from the world origin.
        Eigen::Vector3f anchor = Eigen::Vector3f::Zero();
        if (la->anchor) {
            anchor = *la->anchor;
        } else if (!la->link_b && !la->relative_pose) {
            anchor = a.world.translation;
        }
        if (la->relative_pose) {
            const auto& pose = *la->relative_pose;
            // The first three numbers are the point in a's scene frame that must meet `anchor` in
            // b's; the other four are a quaternion with w first. Normalizing lets it be given at
            // any length: (2, 0, 0, 0) means no rotation.
            point_a = Eigen::Vector3f(pose[0], pose[1], pose[2]);
            relative = Eigen::Quaternionf(pose[3], pose[4], pose[5], pose[6]).normalized().toRotationMatrix();
        } else {
            // Keeps the initial relative pose by taking b's anchor through the world into a's
            // frame. With a at (1, 0, 0), b at (3, 0, 0), no rotations and a zero anchor, the
            // point is (2, 0, 0). For a weld to the world without an anchor, `anchor` is a's own
            // position and the point comes out as a's origin.
            point_a = a.world.rotation.conjugate() * (b.world.rotation * anchor + b.world.translation - a.world.translation);
            relative = (a.world.rotation.conjugate() * b.world.rotation).toRotationMatrix();
        }
        out.entity_a = a.entity;
        out.entity_b = b.entity;
        // Up to here `point_a`, `anchor` and `relative` are in scene frames; the stored weld must
        // be in low-level frames throughout, so all three are converted.
        out.anchor_a = a.to_low(point_a);
        out.anchor_b = b.to_low(anchor);
        out.relative_rotation = Frame::relative_in_low(a, relative, b);
        out.torque_scale = la->torque_scale;
    } else {
        const auto& pair = std::get<tsd::constraint::WeldConstraintType::SitePair>(weld.weld_type.value);
        out.relative_rotation = place_at_sites(out, r, pair.site_a, pair.site_b);
        out.torque_scale = pair.torque_scale;
    }
    return out;
}

}  // namespace

std::vector<rararerud_hl::tsd2model::PluginDep> EqualityConstraintsBuilder::deps() const {
    // `build` fetches the link maps, the initial poses and the sites from the model, so the sites
    // and the link tree have to be compiled before it runs.
    return {rararerud_hl::tsd2model::dep_on<rararerud_sites::builder::CompileSites>(),
            rararerud_hl::tsd2model::dep_on<rararerud_hl::compile::linktree::CompileLinkTree>()};
}

void EqualityConstraintsBuilder::build(rararerud_hl::tsd2model::BuildContext& context) const {
    const auto& set = context.world.equality_constraint_set;
    auto& model = context.model;
    // A second `EqualityModel` is refused rather than replacing the first.
    if (model.components().contains<low::model::EqualityModel>()) {
        refuse(fmt::format("data already exists {}", vorrik_utils::type_name<low::model::EqualityModel>()));
    }
    low::model::EqualityModel eq;
    if (set.connects.empty() && set.welds.empty() && set.joints.empty()) {
        // The empty model is stored even so, with `enabled` false and no plug-in registered. No
        // `Resolver` is built on this path, so the components it reads are not asked for.
        model.add_module(std::move(eq));
        return;
    }
    // Disabling does not skip the compile: names and impedances are still checked and the plug-in
    // is still registered, but its `is_active` reads this flag and returns false.
    eq.enabled = !context.world.simulate_option.disable_equality;
    const Resolver r{model.components().get<hl_model::apparent::ApparentModel>(),
                     model.components().get<hl_model::link::InitialLinkWorldPoses>(),
                     model.components().get<rararerud_sites::model::SiteModel>()};
    // Entries keep the scene's order, as the per-world flags and impulses are found by position:
    // connect i owns rows 3·i to 3·i + 2, and weld i rows 6·i to 6·i + 5.
    for (std::size_t i = 0; i < set.connects.size(); ++i) {
        auto low = build_connect(set.connects[i], r);
        low.force_model = impedance_of(set.connects[i].spring, "connect", i, set.connects[i].name);
        eq.connects.push_back(std::move(low));
    }
    for (std::size_t i = 0; i < set.welds.size(); ++i) {
        auto low = build_weld(set.welds[i], r);
        low.force_model = impedance_of(set.welds[i].spring, "weld", i, set.welds[i].name);
        eq.welds.push_back(std::move(low));
    }
    for (std::size_t i = 0; i < set.joints.size(); ++i) {
        const auto& j = set.joints[i];
        low::model::LowEqualityJoint low;
        low.active = j.active;
        low.joint_a = r.apparent.get_joint_by_name(j.joint_a).low_joint;
        // Left empty without a second joint, in which case the row holds joint a at the constant
        // `polycoeff[0]` from its reference.
        if (j.joint_b) low.joint_b = r.apparent.get_joint_by_name(*j.joint_b).low_joint;
        // The coefficients run from the constant term upwards: (0, 2, 0, 0, 0) asks joint a for
        // 0.2 when joint b is 0.1 from its reference. The target has room for five.
        std::copy(j.polycoeff.begin(), j.polycoeff.end(), low.polycoeff.begin());
        low.constraint_force = impedance_of(j.spring, "joint", i, j.name);
        eq.joints.push_back(std::move(low));
    }
    // `eq` is moved from here, so every entry must be in place by now. The plug-in added next
    // carries no data of its own and looks this component up in the model.
    model.add_module(std::move(eq));
    model.components_mut()
        .get_mut<rararerud_core::pipeline::plugin_set::GenericPluginSet<rararerud_core::pipeline::constraints::plugin::ConstraintPlugin>>()
        .add(low::constraint::BuildEqualityConstraints{});
}

}  // namespace rararerud_equality::builder
