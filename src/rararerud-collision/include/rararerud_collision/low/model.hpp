#pragma once

// The model's contact handling (model components): the friction model and
// report switches, the collision settings, the runtime complex shapes the
// narrow phase reads, and the collider pairs of one articulation that
// overlap at the model's reference pose.

#include "phys_collision/shapes/container.hpp"
#include "rararerud_core/plugin.hpp"
#include "rararerud_core/utils/ordered_pair.hpp"

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

namespace rararerud_collision::low::model {

/// How contacts get friction rows: none; N directions (pyramid); the
/// elliptic cone over two orthogonal directions.
enum class FrictionModel : std::uint8_t { None = 0, Pyramid = 1, Cone = 2 };

/// The model's contact module: friction model, direction count and report switches.
struct ContactModel {
    FrictionModel friction_model = FrictionModel::Pyramid;
    /// The scene's friction model count.
    std::uint64_t direction_count = 2;
    bool compute_contact_forces = true;
    bool report_contact_forces = false;
    bool collider_to_contact = true;
    bool report_contacting_geoms = false;

    /// The model's report flags: `contact_forces` switches the force report,
    /// `contacting_geoms` the contacting-geometry report; turning the latter
    /// on also turns on the collider-to-contact lists it is made from.
    void set_report_flags(bool contact_forces, bool contacting_geoms) {
        report_contact_forces = contact_forces;
        report_contacting_geoms = contacting_geoms;
        if (contacting_geoms) collider_to_contact = true;
    }

    /// Every world holds a `ContactData` and a `ContactReport`.
    rararerud_core::plugin::DataPlugins on_require_data_plugins() const;
};

/// The contact margin override and the SDF query counts the collision stage reads.
struct CollisionOptions {
    /// Replaces every pair's margin when set.
    std::optional<float> override_contact_margin;
    std::uint64_t sdf_iterations = 10;
    std::uint64_t sdf_initpoints = 40;
};

/// Runtime hull id and SDF id of a cooking artifact id that failed to build.
inline constexpr std::uint64_t kInvalidRuntimeId = 0x1FFFFFFFFull;

/// The complex shapes colliders refer to by index.
struct ComplexLowCollisionShapes {
    /// Per low-level hull index its runtime id in the container's hull set.
    std::vector<std::uint64_t> runtime_convex_hull_ids;
    /// Per low-level SDF index its runtime id in the container's SDF set.
    std::vector<std::uint64_t> runtime_sdf_ids;
    phys_collision::shapes::ShapeContainer shapes;
    /// Height-field asset id to runtime id (`kInvalidRuntimeId` when its build failed).
    std::unordered_map<std::uint64_t, std::uint64_t> hfields;

    /// The runtime id of low-level hull `index`; " invalid runtime convex hull id: {}" past the list.
    std::uint64_t runtime_convex_hull_id(std::uint64_t index) const;
};

/// The collider pairs of two links of one articulation that touch or overlap
/// with every joint at its reference position: meshes that overlap by
/// construction (a robot's link hulls across a joint), unlike a body folded
/// onto itself into a contact. Found when the model is compiled.
struct ReferenceOverlaps {
    /// Ascending, each once.
    std::vector<rararerud_core::utils::OrderedPair> pairs;

    bool contains(const rararerud_core::utils::OrderedPair& pair) const;
};

}  // namespace rararerud_collision::low::model
