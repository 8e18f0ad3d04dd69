/*
 * Finds the collider pairs within one articulation that already touch or overlap in the model's
 * reference pose. Candidates are gathered first, then forward kinematics places the links and the
 * narrow phase tests the candidates. Pairs whose separation is zero or less come back sorted and
 * without repeats.
 */
#include "rararerud_collision/compile.hpp"

#include "rararerud_collision/low/material.hpp"
#include "rararerud_collision/query.hpp"

#include <rararerud_core/algorithm/forward_kinematics.hpp>
#include <rararerud_core/data/kinematics.hpp>
#include <rararerud_core/model/joint.hpp>
#include <vorrik_utils/check.hpp>
#include <vorrik_utils/mem/object.hpp>

#include <algorithm>
#include <utility>
#include <vector>

namespace rararerud_collision::builder {

namespace {

namespace rc = rararerud_core;
using rc::model::collider::ColliderParent;
using rc::utils::OrderedPair;

/// The DOF positions with every hinge and slide at its reference and every
/// ball and translation at zero: the links as the model places them.
std::vector<float> reference_pose(const rc::model::scene::LowPhyScene& scene) {
    // Only hinges and slides are overwritten with `ref_`; other joints keep the value of the
    // initial positions.
    std::vector<float> pos = rc::data::kinematics::DofKinematics::get_init_dof_pos(scene.joints);
    for (const auto& joint : scene.joints.joints) {
        if (joint.kind == rc::model::joint::kHinge || joint.kind == rc::model::joint::kSlide) {
            vorrik_utils::check::at(pos, joint.dof_pos_index) = joint.ref_;
        }
    }
    return pos;
}

/// Every pair of colliders on two moving links of one articulation.
std::vector<OrderedPair> articulation_pairs(const rc::model::scene::LowPhyScene& scene) {
    const auto& table = scene.articulations.link_to_articulation;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> owned;
    for (std::uint64_t c = 0; c < scene.colliders.size(); ++c) {
        const ColliderParent& parent = scene.colliders[c].parent;
        // Link 0 is the world link, which belongs to no articulation, so it must be skipped before
        // the table lookup.
        if (parent.kind != ColliderParent::Kind::Link || parent.index == 0) continue;
        owned.emplace_back(vorrik_utils::check::at(table, parent.index), c);
    }
    // Sorting by articulation lets the inner loop stop at the first foreign one. Colliders 3, 5
    // and 8 in articulations 1, 0 and 1 sort to (0,5), (1,3), (1,8) and yield the single pair 3
    // and 8.
    std::sort(owned.begin(), owned.end());
    std::vector<OrderedPair> pairs;
    for (std::size_t i = 0; i < owned.size(); ++i) {
        for (std::size_t j = i + 1; j < owned.size() && owned[j].first == owned[i].first; ++j) {
            const std::uint64_t a = owned[i].second;
            const std::uint64_t b = owned[j].second;
            // Colliders on the same link keep their relative placement in any pose, so they are no
            // candidates.
            if (scene.colliders[a].parent.index != scene.colliders[b].parent.index) {
                pairs.push_back(OrderedPair::from({a, b}));
            }
        }
    }
    return pairs;
}

}  // namespace

low::model::ReferenceOverlaps find_reference_overlaps(const rc::model::Model& model) {
    const auto& scene = model.components().get<rc::model::scene::LowPhyScene>();
    const std::vector<OrderedPair> candidates = articulation_pairs(scene);
    if (candidates.empty()) return {};
    const auto links = rc::algorithm::forward_kinematics::get_link_transforms_from_dofpos(
        scene, reference_pose(scene), vorrik_utils::mem::mem_pool());
    rc::data::kinematics::GlobalTransforms placed(scene);
    std::copy_n(links->begin(), std::min(links->size(), scene.links.size()), placed.transforms.begin());
    query::NarrowPhaseQuery narrow;
    narrow.compute(model.components(), placed.transforms, candidates);
    const auto override_margin = model.components().get<low::model::CollisionOptions>().override_contact_margin;
    low::model::ReferenceOverlaps out;
    for (const auto& record : narrow.contacts().contacts) {
        // Adding the margin back gives the bare separation. With margin 0.02, a gap of 0.005 has
        // depth -0.015 and sums to 0.005, so it is dropped; a penetration of 0.001 has depth
        // -0.021 and sums to -0.001, so it is kept.
        const float margin = low::material::pair_margin(override_margin, scene.colliders[record.collider_a].margin,
                                                        scene.colliders[record.collider_b].margin);
        // A record's depth is its separation less the pair's margin.
        if (record.depth + margin <= 0.0f) out.pairs.push_back(OrderedPair::from({record.collider_a, record.collider_b}));
    }
    // A pair with several contact records was pushed once for each, and `unique` drops only
    // neighbouring repeats, so the sort must come first.
    std::sort(out.pairs.begin(), out.pairs.end());
    out.pairs.erase(std::unique(out.pairs.begin(), out.pairs.end()), out.pairs.end());
    return out;
}

}  // namespace rararerud_collision::builder
