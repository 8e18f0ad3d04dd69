#pragma once

// The inverse masses each contact's normal row was last softened against,
// kept while the articulations the contact joins hold still: a resting
// contact then neither factors the mass matrix again nor solves it.

#include "rararerud_core/model/scene.hpp"
#include "tarquen_math/spatial/transform.hpp"

#include <Eigen/Core>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace rararerud_collision::low::data {

class ReferenceMassMemory {
public:
    /// A contact's identity across steps: its collider pair and feature.
    struct Key {
        std::uint64_t lower = 0;
        std::uint64_t higher = 0;
        std::uint32_t feature_id = 0;

        friend bool operator==(const Key&, const Key&) = default;
        friend auto operator<=>(const Key&, const Key&) = default;
    };
    /// Where a contact's row runs: its normal and its two anchors.
    struct Placement {
        Eigen::Vector3f normal = Eigen::Vector3f::UnitZ();
        Eigen::Vector3f anchor_a = Eigen::Vector3f::Zero();
        Eigen::Vector3f anchor_b = Eigen::Vector3f::Zero();
    };
    /// What a contact's normal row was softened against.
    struct Masses {
        float at_centres = 0.0f;
        /// The row's own inverse mass, when its build asked for it.
        std::optional<float> own;
    };
    /// The masses of one contact and where its row ran when they were taken.
    struct Kept {
        Placement placement;
        Masses masses;
    };

    /// Starts a build: an articulation whose link poses or mass-matrix
    /// diagonal moved past the tolerance since they were kept is marked
    /// moved and keeps its new ones, so a slow creep is measured from where
    /// its masses were last taken rather than step by step.
    void begin(const rararerud_core::model::scene::LowPhyScene& scene,
               std::span<const tarquen_math::spatial::transform::PluckerTransform> transforms,
               std::span<const float> mass_matrix);

    /// What the last build kept for the contact between links `link_a` and
    /// `link_b`, when neither link's articulation moved and the row runs
    /// near where it ran when its masses were taken; null otherwise, or when
    /// `needs_own` and its own inverse mass was not taken. Valid until `finish`.
    const Kept* find(const Key& key, std::uint64_t link_a, std::uint64_t link_b, const Placement& placement,
                     bool needs_own) const;

    /// Keeps the contact's masses for the next build, unless an
    /// articulation of link `link_a` or `link_b` moved: a moving body's
    /// masses would be taken again anyway, so it keeps none.
    void keep(const Key& key, std::uint64_t link_a, std::uint64_t link_b, const Kept& kept);

    /// Ends a build: the contacts it kept are the ones the next build finds.
    void finish();

    /// Whether the articulation of link `link` moved at this build's start
    /// (`begin`); the world link never does.
    bool moved(std::uint64_t link) const;

    std::size_t size() const noexcept { return entries_.size(); }

private:
    struct Entry {
        Key key;
        Kept kept;
    };

    const rararerud_core::model::scene::LowPhyScene* scene_ = nullptr;
    std::vector<tarquen_math::spatial::transform::PluckerTransform> poses_;
    std::vector<float> diagonals_;
    /// Per articulation, whether it moved at this build's start.
    std::vector<std::uint8_t> moved_;
    std::vector<Entry> entries_;
    std::vector<Entry> next_;
};

}  // namespace rararerud_collision::low::data
