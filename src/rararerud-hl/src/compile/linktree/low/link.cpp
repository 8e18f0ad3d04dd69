/*
 * Walks the merged kinematic tree depth first and emits the low-level links, joints, mocap entries
 * and colliders of the scene. A link with several joints becomes a chain of low-level links with
 * one joint each, and the last of them carries the inertia, the geometries and the children. Each
 * jointed low-level link has its origin at its joint's anchor, so poses, inertias and geometries
 * are shifted to match. The outcome for each model link is kept in one shared list that its
 * descendants read, so parents must be built first. At the end that list becomes the maps from
 * model links to low-level ones.
 */
#include "rararerud_hl/compile/linktree/low/link.hpp"

#include "rararerud_hl/error.hpp"

#include <vorrik_log/log.hpp>
#include <vorrik_utils/check.hpp>
#include <vorrik_utils/error.hpp>

#include <Eigen/Geometry>

#include <cmath>
#include <limits>
#include <optional>
#include <utility>

namespace rararerud_hl::compile::linktree::low::link {

namespace {

namespace collider = rararerud_core::model::collider;
namespace joint_kind = rararerud_core::model::joint;
namespace sb = rararerud_core::model::scene_builder;
namespace tsd = tarquen_scene_descriptor;
using error::CompileError;
using merge::Kept;
using merge::Merged;
using model::apparent::ApparentModel;
using model::apparent::BodyKind;
using model::joint::ApparentJoint;
using model::link::LowLinkMap;
using model::link::Pose;
using tarquen_math::spatial::transform::PluckerTransform;

// The state of a link before it is built. Meeting it in a parent, in a merge target or in the
// final maps is a panic.
struct Unset {};
// A run of consecutive low-level link ids: first 5 and count 3 stand for 5, 6 and 7, where 7 is
// the one that carries the body.
struct Built {
    std::uint64_t first = 0;
    std::uint64_t count = 0;
};
// Holds what add_mocap returned, which is an index of its own kind and not a link id.
struct MocapBuilt {
    std::uint64_t index = 0;
};
using LinkBuildResult = std::variant<Unset, Merged, Built, MocapBuilt>;

Pose translation(const Eigen::Vector3f& t) { return {Eigen::Quaternionf::Identity(), t}; }

// For models the user can get wrong; broken expectations between the compile steps go to panic
// instead.
[[noreturn]] void invalid(std::string message) { throw CompileError(CompileError::InvalidInput{std::move(message)}); }

// The translation and rotation joints that stand for a free joint.
LowLinkDesc free_joint_link(const model::floatingbase::FloatingBase& base, std::uint8_t kind) {
    // Both halves of the free joint take the same armature, friction loss and damping from the
    // base. The parent and the inertia are left for the caller to set.
    LowLinkDesc desc;
    desc.limit_force = {tsd::force::ConstraintForceModel::AccelerationSpring{{2500.0f, 100.0f}}};
    desc.axis = Eigen::Vector3f::UnitZ();
    desc.armature = base.armature;
    desc.frictionloss = base.friction_loss;
    desc.friction_damping = {100.0f, 0.0f};
    // The stiffness is zero, so the spring only damps. Without damping no spring is set at all.
    if (base.damping != 0.0f) desc.spring = sb::SpringDesc{0.0f, base.damping, 0.0f, 0};
    desc.kind = kind;
    return desc;
}

// Meant for a single build call, since building moves entries out of the merge result and finally
// moves the geometry maps out as well.
class TreeBuilder {
public:
    TreeBuilder(ApparentModel& apparent, merge::KinematicTreeMergeResult merged, LowGeomBuilder geoms)
        : apparent_(apparent),
          merged_(std::move(merged)),
          geoms_(geoms),
          results_(apparent.links.size(), Unset{}) {}

    void build() {
        // Low-level link 0 stands for the world: static geometries hang on it, and so do the roots
        // of the moving bodies.
        for (const auto& geometry : merged_.world_geometries) geoms_.add_geom(geometry, collider::ColliderParent::link(0));
        for (const auto& body : apparent_.bodies) build_body(body);
        // Has to wait until all bodies are built, because a link without a result makes
        // link_low_maps panic. The geometry maps come last for a similar reason: add_geom writes
        // into them until the walk is over.
        apparent_.link_low_maps = link_low_maps();
        apparent_.set_geom_low_maps(std::move(geoms_.geom_low_maps), geoms_.scene.scene().colliders.size());
    }

private:
    // Leaves Taken behind, so that asking for the same link a second time panics and does not
    // quietly give an emptied one.
    Kept take_kept(std::size_t link) {
        Kept* kept = std::get_if<Kept>(&merged_.links[link]);
        if (!kept) vorrik_utils::panic("failed to convert to stay variant");
        Kept out = std::move(*kept);
        merged_.links[link] = merge::Taken{};
        return out;
    }

    void build_body(const model::apparent::ApparentBody& body) {
        const std::size_t base = body.base_link;
        switch (body.kind) {
            case BodyKind::Floating: {
                Kept kept = take_kept(base);
                auto& floating = apparent_.floating_bases.at(*body.floating_base);
                // Read before the two links are added, so it is the index that the translation
                // joint is about to get.
                floating.low_joint = geoms_.scene.num_joints();
                LowLinkDesc t = free_joint_link(floating, joint_kind::kTranslation);
                t.parent = 0;
                const std::uint64_t t_link = geoms_.scene.add_link(t);
                LowLinkDesc r = free_joint_link(floating, joint_kind::kBall);
                r.parent = t_link;
                // Only the ball link moves with the full pose of the base, so the inertia, the
                // geometries and the children go there and not on the translation link.
                r.inertia = kept.inertia;
                const std::uint64_t r_link = geoms_.scene.add_link(r);
                results_[base] = Built{t_link, 2};
                for (const auto& geometry : kept.geometries) geoms_.add_geom(geometry, collider::ColliderParent::link(r_link));
                build_children(base, r_link);
                break;
            }
            case BodyKind::Jointed:
                if (!apparent_.links[base].joints) {
                    vorrik_utils::panic("The base link of the joint-type body must have joint addrs");
                }
                // A base has no parent anchor to subtract and attaches directly to the world link.
                build_link(base, std::nullopt, 0);
                break;
            case BodyKind::Fixed:
                if (body.mocap) {
                    const auto& link = apparent_.links[base];
                    // A mocap entry yields no low-level link that children could attach to.
                    if (!link.children.empty()) invalid("Mocap link should not have children links");
                    Kept kept = take_kept(base);
                    const std::uint64_t mocap =
                        geoms_.scene.add_mocap(Pose{link.local_rotation, link.local_translation}.to_transform());
                    results_[base] = MocapBuilt{mocap};
                    for (const auto& geometry : kept.geometries) {
                        geoms_.add_geom(geometry, collider::ColliderParent::mocap(mocap));
                    }
                } else {
                    // A fixed base without mocap was merged into the world beforehand, and its
                    // geometries are among the world geometries by now. Only its result has to be
                    // recorded, after which its children attach to link 0.
                    const Merged* merged = std::get_if<Merged>(&merged_.links[base]);
                    if (!merged) vorrik_utils::panic("failed to convert to merged variant");
                    results_[base] = *merged;
                    build_children(base, 0);
                }
                break;
        }
    }

    // The first argument is a model link index and the second a low-level link id; the two
    // numberings differ as soon as a link has several joints.
    void build_children(std::size_t link, std::uint64_t attach) {
        for (const std::size_t child : apparent_.links[link].children) build_link(child, link, attach);
    }

    // The link must have at least one joint, otherwise the index runs off the front of the range.
    const ApparentJoint& last_joint(std::size_t link) const {
        const auto& range = *apparent_.links[link].joints;
        return apparent_.joints[range.first + range.count - 1];
    }

    bool has_joints(std::size_t link) const { return apparent_.links[link].joints.has_value(); }

    // The anchor of the low-level link a child of `parent` attaches to, in
    // `parent`'s frame's terms.
    Eigen::Vector3f parent_anchor(std::size_t parent) const {
        return std::visit(
            [&](const auto& result) -> Eigen::Vector3f {
                using T = std::decay_t<decltype(result)>;
                if constexpr (std::is_same_v<T, Unset>) {
                    vorrik_utils::panic("parent link is not built");
                } else if constexpr (std::is_same_v<T, MocapBuilt>) {
                    invalid("Mocap link should not have children links");
                } else if constexpr (std::is_same_v<T, Built>) {
                    // A built link without joints is a floating base, whose low-level frame
                    // coincides with the link's frame.
                    return has_joints(parent) ? last_joint(parent).pos : Eigen::Vector3f::Zero();
                } else {
                    // For a merged parent the anchor is that of its target, since build_link
                    // expresses the child's pose in the target's frame. A target in the world has
                    // no anchor.
                    if (result.into_link && has_joints(result.target)) return last_joint(result.target).pos;
                    return Eigen::Vector3f::Zero();
                }
            },
            results_[parent]);
    }

    // Counts one for a hinge, three for a ball and none for a slide. Three hinges or a single ball
    // pass; a ball with a hinge makes four and is refused, as are four hinges, with a different
    // message.
    void check_rotational_dofs(std::size_t link) const {
        const auto& range = *apparent_.links[link].joints;
        int dofs = 0;
        bool ball = false;
        for (std::size_t j = range.first; j < range.first + range.count; ++j) {
            switch (apparent_.joints[j].type_) {
                case tsd::multibody::JointType::Revolute:
                    dofs += 1;
                    break;
                case tsd::multibody::JointType::Ball:
                    dofs += 3;
                    ball = true;
                    break;
                case tsd::multibody::JointType::Slide:
                    break;
            }
        }
        if (dofs < 4) return;
        if (ball) invalid("Spherical joint can not be combined with other rotational joints");
        invalid("The number of angular dof is greater than 3");
    }

    // Here c and parent are model indices, while attach is the low-level link to hang from. The
    // result for c is stored before its children are visited, because they read it.
    void build_link(std::size_t c, std::optional<std::size_t> parent, std::uint64_t attach) {
        // Taking the entry out means that a link reached twice ends in the panic at the bottom.
        merge::LinkMergeResult result = std::exchange(merged_.links[c], merge::Taken{});
        std::uint64_t children_attach = 0;
        if (Kept* kept = std::get_if<Kept>(&result)) {
            const auto& link = apparent_.links[c];
            Eigen::Vector3f anchor = Eigen::Vector3f::Zero();
            Pose relative{link.local_rotation, link.local_translation};
            if (parent) {
                anchor = parent_anchor(*parent);
                if (const Merged* merged = std::get_if<Merged>(&results_[*parent])) {
                    // The parent does not exist as a link of its own, so its pose within its
                    // target is put in front. Without rotation, a parent at (0, 0, 1) in the
                    // target and a child at (0, 0, 2) in the parent give (0, 0, 3).
                    relative = merged->relative.compose(relative);
                }
            }
            // A kept link that is reached here must have joints, as merging folds links without
            // joints into an ancestor or the world.
            if (!link.joints || link.joints->count == 0) vorrik_utils::panic("mid > len");
            check_rotational_dofs(c);
            const auto range = *link.joints;
            std::uint64_t previous = attach;
            std::uint64_t first = 0;
            for (std::size_t k = 0; k < range.count; ++k) {
                ApparentJoint& joint = apparent_.joints[range.first + k];
                LowLinkDesc desc = compile_to_low_joint(joint);
                desc.joint_transform = compute_low_link_transform(joint, relative, anchor);
                desc.parent = previous;
                // Only the last link of the chain carries the body. The inertia is moved to the
                // joint's anchor: with the anchor at (0, 0, 0.2), a center of mass at (0, 0, 1)
                // becomes (0, 0, 0.8).
                if (k + 1 == range.count) desc.inertia = merge::inertia_in_parent(kept->inertia, translation(-joint.pos));
                joint.low_joint = geoms_.scene.num_joints();
                previous = geoms_.scene.add_link(desc);
                if (k == 0) first = previous;
                // All joints of a link share its frame, so from the second joint on only the step
                // between anchors remains. Apart from the reference position, anchors at 0.1 and
                // then 0.3 along x give a step of 0.2.
                relative = Pose{};
                anchor = joint.pos;
            }
            for (merge::GeomMergeResult geometry : kept->geometries) {
                // After the loop the anchor is that of the last joint, which is where the frame of
                // the link taking the geometry has its origin.
                geometry.geometry.position -= anchor;
                geoms_.add_geom(geometry, collider::ColliderParent::link(previous));
            }
            results_[c] = Built{first, range.count};
            children_attach = previous;
        } else if (const Merged* merged = std::get_if<Merged>(&result)) {
            results_[c] = *merged;
            // When the link was merged into the world, children_attach stays 0 and its children
            // hang on the world link.
            if (merged->into_link) {
                const Built* target = std::get_if<Built>(&results_[merged->target]);
                if (std::holds_alternative<Unset>(results_[merged->target])) {
                    vorrik_utils::panic("ancestor link is not built");
                }
                if (!target) vorrik_utils::panic("ancestor link should be BuiltAsLowLevel");
                // The last link of the target's chain is the one that carries the body: first 5
                // and count 3 give 7.
                children_attach = target->first + target->count - 1;
            }
        } else {
            vorrik_utils::panic("failed to convert to merged variant");
        }
        build_children(c, children_attach);
    }

    // Goes through the links in index order and looks up the maps of merge targets already made,
    // so a target must have a lower index than the links merged into it.
    std::vector<LowLinkMap> link_low_maps() const {
        std::vector<LowLinkMap> maps;
        maps.reserve(results_.size());
        for (std::size_t i = 0; i < results_.size(); ++i) {
            const LinkBuildResult& result = results_[i];
            if (const Built* built = std::get_if<Built>(&result)) {
                LowLinkMap map{LowLinkMap::Link{built->first, built->count}, std::nullopt};
                if (has_joints(i)) {
                    const Eigen::Vector3f& pos = last_joint(i).pos;
                    // The low-level frame sits at the last joint's anchor, which puts the link's
                    // origin at minus that position. Shorter offsets than the threshold are
                    // treated as none and the map keeps no offset.
                    if (pos.norm() >= 1e-6f) map.offset = translation(-pos).to_transform();
                } else {
                    vorrik_utils::check::that(!apparent_.links[i].parent.has_value(), "link.parent.is_none()");
                }
                maps.push_back(map);
            } else if (const MocapBuilt* mocap = std::get_if<MocapBuilt>(&result)) {
                maps.push_back({LowLinkMap::Mocap{mocap->index}, std::nullopt});
            } else if (const Merged* merged = std::get_if<Merged>(&result)) {
                const PluckerTransform relative = merged->relative.to_transform();
                if (merged->into_link) {
                    LowLinkMap map = vorrik_utils::check::at(maps, merged->target);
                    // The target's own offset applies first, then the pose of the merged link
                    // within the target. Without rotation, an offset of (0, 0, -0.2) and a
                    // relative pose of (0, 0, 1) place the link at (0, 0, 0.8).
                    map.offset = map.offset ? relative * *map.offset : relative;
                    maps.push_back(map);
                } else {
                    // For a link merged into the world, the relative pose is its world pose, so it
                    // is expressed against link 0.
                    maps.push_back({LowLinkMap::Link{0, 1}, relative});
                }
            } else {
                vorrik_utils::panic("LinkBuildResult is not set");
            }
        }
        return maps;
    }

    // Changed in place: joints and floating bases receive their low-level joint index during the
    // walk, and the maps are set at the end.
    ApparentModel& apparent_;
    merge::KinematicTreeMergeResult merged_;
    LowGeomBuilder geoms_;
    // One entry per model link, under the link's index in the model.
    std::vector<LinkBuildResult> results_;
};

}  // namespace

// Fills in all that depends on the joint alone. The caller still has to set the transform, the
// parent and, for the last joint of a link, the inertia.
LowLinkDesc compile_to_low_joint(const ApparentJoint& joint) {
    LowLinkDesc desc;
    desc.limit_force = joint.limit_force;
    if (joint.spring_damper) {
        sb::SpringDesc spring;
        spring.target_pos = joint.spring_damper->target_pos;
        if (const auto* direct = std::get_if<tsd::force::SpringDampCoeff::StiffnessDamping>(&joint.spring_damper->coeff.value)) {
            spring.stiffness = direct->value.k;
            spring.damping = direct->value.d;
            spring.mode = 0;
        } else {
            const auto& ratio = std::get<tsd::force::SpringDampCoeff::FrequencyDampingRatio>(joint.spring_damper->coeff.value);
            // Frequency and damping ratio are turned into coefficients for a unit mass: w of 10
            // and z of 0.5 give a stiffness of 100 and a damping of 10. The mode keeps them apart
            // from coefficients given directly.
            spring.stiffness = ratio.value.w * ratio.value.w;
            spring.damping = 2.0f * ratio.value.w * ratio.value.z;
            spring.mode = 1;
        }
        desc.spring = spring;
    }
    const bool ball = joint.type_ == tsd::multibody::JointType::Ball;
    // Its damping acts on the three DOFs; a ball spring has no rest orientation.
    if (ball && desc.spring && desc.spring->stiffness != 0.0f) {
        vorrik_log::warn(kLogTarget, "the stiffness of ball joint {} is not applied", error::quoted_name(joint.name));
    }
    if (ball) {
        // The joint's own axis is not looked at for a ball, so a zero axis is accepted there.
        desc.axis = Eigen::Vector3f::UnitZ();
        desc.kind = joint_kind::kBall;
    } else {
        const float length = joint.axis.norm();
        // A zero or non-finite axis would turn every pose of the link into NaN.
        if (!(length > 0.0f) || !std::isfinite(length)) {
            invalid(fmt::format("The axis of joint {} must have a finite, non-zero length",
                                error::quoted_name(joint.name)));
        }
        desc.axis = joint.axis / length;
        desc.kind = joint.type_ == tsd::multibody::JointType::Revolute ? joint_kind::kHinge : joint_kind::kSlide;
    }
    desc.armature = joint.armature;
    // The margin narrows the range from both ends: limits of -1 and 1 with a margin of 0.1 give
    // -0.9 and 0.9. A ball has a fixed lower limit of zero and only its upper one comes from the
    // joint.
    desc.limit_range.lower = ball ? 0.0f : joint.pos_limit.lower + joint.margin;
    desc.limit_range.upper = joint.pos_limit.upper - joint.margin;
    desc.frictionloss = joint.friction_loss;
    desc.friction_damping = joint.friction_damping;
    desc.ref_ = ball ? 0.0f : joint.ref_;
    return desc;
}

PluckerTransform compute_low_link_transform(const ApparentJoint& joint, const Pose& relative,
                                            const Eigen::Vector3f& parent_anchor) {
    Pose reference;
    switch (joint.type_) {
        case tsd::multibody::JointType::Revolute:
            // The link is turned back by the reference angle, so that turning the joint forward by
            // the same angle restores the modeled pose.
            reference.rotation = Eigen::Quaternionf(Eigen::AngleAxisf(-joint.ref_, joint.axis.normalized()));
            break;
        case tsd::multibody::JointType::Slide:
            reference.translation = -joint.ref_ * joint.axis;
            break;
        case tsd::multibody::JointType::Ball:
            break;
    }
    // Read from left to right, this goes from the parent's anchor to the parent's frame, on to the
    // link and then to the joint's anchor. With a parent anchor of (0, 0, 0.1), a link at (0, 0,
    // 1), a joint at (0, 0, 0.2) and no reference or rotation, the result is (0, 0, 1.1).
    return translation(-parent_anchor).compose(relative).compose(translation(joint.pos)).compose(reference).to_transform();
}

void build_low_kinematic_tree(ApparentModel& apparent, merge::KinematicTreeMergeResult merged, LowGeomBuilder geoms) {
    TreeBuilder(apparent, std::move(merged), geoms).build();
}

}  // namespace rararerud_hl::compile::linktree::low::link
