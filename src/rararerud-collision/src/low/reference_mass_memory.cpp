#include "rararerud_collision/low/reference_mass_memory.hpp"

#include "vorrik_utils/check.hpp"

#include <algorithm>
#include <cmath>

namespace rararerud_collision::low::data {

namespace {

using tarquen_math::spatial::transform::PluckerTransform;

/// How far a link may move (metres, and entries of its rotation: about as
/// many radians) and a contact's normal and anchors may shift before its
/// masses are taken again. The masses only scale a row's softness and
/// hold; masses 1e-4 stale rocked a stack of five boxes.
constexpr float kPlacementTolerance = 1e-5f;
/// Share by which a diagonal entry of the mass matrix may change: a changed
/// mass, inertia or armature of a link at rest.
constexpr float kDiagonalShare = 1e-4f;

bool near(const Eigen::Vector3f& a, const Eigen::Vector3f& b) {
    return (a - b).cwiseAbs().maxCoeff() <= kPlacementTolerance;
}

bool near(const PluckerTransform& a, const PluckerTransform& b) {
    return near(a.translation, b.translation) &&
           (a.rotation - b.rotation).cwiseAbs().maxCoeff() <= kPlacementTolerance;
}

}  // namespace

void ReferenceMassMemory::begin(const rararerud_core::model::scene::LowPhyScene& scene,
                                std::span<const PluckerTransform> transforms, std::span<const float> mass_matrix) {
    scene_ = &scene;
    const auto& articulations = scene.articulations.articulations;
    const bool fresh = poses_.size() != transforms.size() || diagonals_.size() != scene.num_dof_vel;
    poses_.resize(transforms.size());
    diagonals_.resize(scene.num_dof_vel);
    moved_.assign(articulations.size(), 1);
    for (std::size_t a = 0; a < articulations.size(); ++a) {
        const auto& art = articulations[a];
        vorrik_utils::check::range(art.link_start, art.num_link, transforms.size());
        vorrik_utils::check::range(art.dof_start, art.num_dof, diagonals_.size());
        vorrik_utils::check::that(art.mass_matrix_offset + art.num_dof * art.num_dof <= mass_matrix.size(),
                                  "mass matrix holds the articulation's block");
        const auto diagonal = [&](std::uint64_t k) {
            return mass_matrix[art.mass_matrix_offset + k * art.num_dof + k];
        };
        bool still = !fresh;
        for (std::uint64_t l = art.link_start; still && l < art.link_start + art.num_link; ++l) {
            still = near(transforms[l], poses_[l]);
        }
        for (std::uint64_t k = 0; still && k < art.num_dof; ++k) {
            const float kept = diagonals_[art.dof_start + k];
            still = std::abs(diagonal(k) - kept) <= kDiagonalShare * std::abs(kept);
        }
        moved_[a] = still ? 0 : 1;
        if (still) continue;
        std::copy_n(transforms.begin() + std::ptrdiff_t(art.link_start), art.num_link,
                    poses_.begin() + std::ptrdiff_t(art.link_start));
        for (std::uint64_t k = 0; k < art.num_dof; ++k) diagonals_[art.dof_start + k] = diagonal(k);
    }
    next_.clear();
}

bool ReferenceMassMemory::moved(std::uint64_t link) const {
    // The world link (and a mocap body) holds no articulation and never moves its masses.
    if (link == 0) return false;
    const std::uint64_t articulation = vorrik_utils::check::at(scene_->articulations.link_to_articulation, link);
    return vorrik_utils::check::at(moved_, articulation) != 0;
}

const ReferenceMassMemory::Kept* ReferenceMassMemory::find(const Key& key, std::uint64_t link_a, std::uint64_t link_b,
                                                           const Placement& placement, bool needs_own) const {
    if (moved(link_a) || moved(link_b)) return nullptr;
    const auto it = std::lower_bound(entries_.begin(), entries_.end(), key,
                                     [](const Entry& e, const Key& k) { return e.key < k; });
    if (it == entries_.end() || it->key != key) return nullptr;
    if (needs_own && !it->kept.masses.own) return nullptr;
    const Placement& kept = it->kept.placement;
    if (!near(kept.normal, placement.normal) || !near(kept.anchor_a, placement.anchor_a) ||
        !near(kept.anchor_b, placement.anchor_b)) {
        return nullptr;
    }
    return &it->kept;
}

void ReferenceMassMemory::keep(const Key& key, std::uint64_t link_a, std::uint64_t link_b, const Kept& kept) {
    if (moved(link_a) || moved(link_b)) return;
    next_.push_back({key, kept});
}

void ReferenceMassMemory::finish() {
    // Of equal keys (one feature met twice) `find` sees the first; it checks
    // the placement, so that entry serves only where it holds.
    std::sort(next_.begin(), next_.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
    entries_.swap(next_);
    next_.clear();
}

}  // namespace rararerud_collision::low::data
