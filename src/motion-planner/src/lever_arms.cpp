#include "motion_planner/collision_checker.hpp"

#include <rararerud_broadphase/impls/model.hpp>
#include <rararerud_core/algorithm/forward_kinematics.hpp>
#include <rararerud_core/model/scene.hpp>
#include <vorrik_utils/check.hpp>

#include <algorithm>
#include <cmath>

namespace motion_planner {

namespace {

namespace fk = rararerud_core::algorithm::forward_kinematics;
namespace joint = rararerud_core::model::joint;
using rararerud_core::model::scene::LowPhyScene;

/// The farthest point of a link's colliders from its frame origin; none for
/// a link without a bounded collider.
std::optional<float> reach(const rararerud_broadphase::impls::model::BroadPhaseModel& broad, std::uint64_t link) {
    const auto& box = vorrik_utils::check::at(broad.node_local_aabbs, link);
    if (!box) return std::nullopt;
    return box->min.cwiseAbs().cwiseMax(box->max.cwiseAbs()).norm();
}

/// The most a slide or translation joint can shift its link: its limits for
/// a chain coordinate (the joint space's ±π without), its fixed value
/// otherwise.
float joint_shift(const LowPhyScene& scene, std::uint64_t link, std::span<const float> dof_pos,
                  std::span<const std::uint64_t> chain_pos) {
    const joint::LowJoint& j = fk::link_joint(scene, link);
    if (j.kind != joint::kSlide && j.kind != joint::kTranslation) return 0.0f;
    const bool in_chain = std::find(chain_pos.begin(), chain_pos.end(), j.dof_pos_index) != chain_pos.end();
    const float scale = j.kind == joint::kSlide ? j.axis.norm() : 1.0f;
    float sum = 0.0f;
    for (std::uint64_t k = 0; k < j.num_pos(); ++k) {
        float extent = std::abs(vorrik_utils::check::at(dof_pos, j.dof_pos_index + k));
        if (in_chain) {
            extent = kPi;
            if (j.kind == joint::kSlide && j.limit_index != rararerud_core::kNoIndex) {
                const auto& limit = vorrik_utils::check::at(scene.dof_constraints.dof_limits, j.limit_index);
                extent = std::max(std::abs(limit.lower), std::abs(limit.upper));
            }
        }
        sum += extent * extent;
    }
    return std::sqrt(sum) * scale;
}

}  // namespace

void CollisionQueryPlan::lever_arms(const PlanContext& ctx, std::vector<float>& out) const {
    const auto& components = ctx.model().components();
    const auto& scene = components.get<LowPhyScene>();
    const auto& broad = components.get<rararerud_broadphase::impls::model::BroadPhaseModel>();
    const auto& chain = ctx.chain();
    const std::span<const float> dof_pos = ctx.snapshot().dof_pos;

    // Distance bound from chain link `from`'s origin to the points of moving
    // link `link` when `link` hangs on it: every link frame on the way adds
    // its offset and the shift of its own joint; rotations keep lengths.
    const auto hanging_reach = [&](std::uint64_t from, std::uint64_t link) -> std::optional<float> {
        const bool held = attachment_ && link == attachment_->body_link;
        const std::optional<float> own = reach(broad, link);
        if (!own) return std::nullopt;
        float total = *own;
        std::uint64_t k = link;
        if (held) {
            total += attachment_->grasp.translation.norm();
            k = attachment_->mount_link;
        }
        while (k != from) {
            if (k == 0) return std::nullopt;
            total += scene.links.at(k).joint_transform.translation.norm() +
                     joint_shift(scene, k, dof_pos, chain.dof_pos_indices);
            k = fk::link_parent(scene, k);
        }
        return total;
    };

    out.clear();
    for (const std::uint64_t c : chain.low_links) {
        const joint::LowJoint& j = fk::link_joint(scene, c);
        float arm = 0.0f;
        for (const std::uint64_t l : moving_links_) {
            if (const auto r = hanging_reach(c, l)) arm = std::max(arm, *r);
        }
        switch (j.kind) {
            case joint::kHinge:
                out.push_back(arm * j.axis.norm());
                break;
            case joint::kSlide:
                out.push_back(j.axis.norm());
                break;
            case joint::kTranslation:
                out.insert(out.end(), 3, 1.0f);
                break;
            default:
                // A quaternion step of length s turns by at most π·s.
                out.insert(out.end(), j.num_pos(), kPi * arm);
                break;
        }
    }
}

}  // namespace motion_planner
