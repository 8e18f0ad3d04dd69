#pragma once

// The narrow-phase side of the collision stage: low-level collider shapes as
// narrow-phase shapes, the reused per-thread detector, and the callback
// that turns finished manifolds into contact records.

#include "rararerud_collision/low/data.hpp"
#include "rararerud_collision/low/model.hpp"

#include "rararerud_hl/model/geom_sizes.hpp"

#include "phys_collision/collision_tasks/batches.hpp"
#include "phys_collision/height_field/plugin.hpp"
#include "phys_collision/shape.hpp"
#include "rararerud_broadphase/broad_phase/owner_skip.hpp"
#include "rararerud_core/model/collider.hpp"
#include "rararerud_core/model/scene.hpp"
#include "rararerud_core/utils/ordered_pair.hpp"
#include "tarquen_math/spatial/transform.hpp"

#include <Eigen/Geometry>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace rararerud_collision::low::detect {

/// Plug-in id of the height-field shapes.
inline constexpr std::uint64_t kHeightFieldPluginId = phys_collision::height_field::plugin::HEIGHT_FIELD_PLUGIN_ID;

/// The narrow-phase shape of a low-level collider shape; none when the
/// shape cannot collide (a failed height field, an SDF index past the list).
/// Sizes out of range and unknown ids stop with their messages.
std::optional<phys_collision::Shape> convert_shape(const rararerud_core::model::collider::Shape& shape,
                                                   const model::ComplexLowCollisionShapes* complex);

/// One pair pushed into the batches.
struct PairInfo {
    std::uint64_t link_a = 0;
    std::uint64_t link_b = 0;
    std::uint64_t collider_a = 0;
    std::uint64_t collider_b = 0;
    Eigen::Quaternionf rotation_a = Eigen::Quaternionf::Identity();
    Eigen::Vector3f position_a = Eigen::Vector3f::Zero();
    float margin = 0.0f;
    bool trust_feature_ids = false;
};

/// What the detector reads besides its candidate pairs.
struct DetectorInputs {
    const rararerud_core::model::scene::LowPhyScene& scene;
    /// Per link, then per mocap body, its world transform (the layout of `GlobalTransforms`).
    std::span<const tarquen_math::spatial::transform::PluckerTransform> transforms;
    const model::ComplexLowCollisionShapes& complex;
    const model::CollisionOptions& collision;
    /// Per collider its geometry; read only with `sizes`.
    std::span<const std::uint64_t> collider_geometries;
    /// Per geometry sizes replacing the colliders' own, when present.
    const rararerud_hl::model::collider::GeomSizes* sizes = nullptr;
};

/// Kept between runs (in the per-thread pools for the stage), so its lists keep their storage.
struct CollisionDetector {
    /// A collider's world pose, its shape's primitive axis applied.
    struct ColliderPose {
        Eigen::Quaternionf rotation = Eigen::Quaternionf::Identity();
        Eigen::Vector3f position = Eigen::Vector3f::Zero();
    };

    /// What a run has found out about one collider, each part taken when a
    /// pair of the run first needs it: a collider in many pairs is looked
    /// at once per run. Each part's run tells which run it belongs to; 0 is no run.
    struct ColliderEntry {
        rararerud_broadphase::broad_phase::ColliderOwner owner;
        std::optional<phys_collision::Shape> shape;
        ColliderPose pose;
        std::uint32_t owner_run = 0;
        std::uint32_t shape_run = 0;
        std::uint32_t pose_run = 0;
    };

    phys_collision::collision_tasks::Batches batches;
    std::vector<PairInfo> pairs;
    /// Per collider.
    std::vector<ColliderEntry> colliders;
    std::uint32_t run = 0;

    /// Batches that know the height-field plug-in, so height-field colliders collide.
    CollisionDetector();

    /// Empties `contacts` and refills them with the narrow phase's contacts of
    /// `candidates`, in order: pairs the owner rules skip and colliders
    /// without a shape give none. Timed as "collision_detector". A collider
    /// or transform index outside its list stops with the index failure;
    /// contacts past the step's budget stop with `StepBudgetExceeded`.
    void execute(std::span<const rararerud_core::utils::OrderedPair> candidates, const DetectorInputs& in,
                 data::ContactSet& contacts);
};

/// Appends one contact record per manifold slot to the world's contacts; a
/// pair that would take them past `kMaxStepContacts` raises
/// `StepBudgetExceeded` and adds none.
class Callback final : public phys_collision::collision_tasks::CollisionCallBack {
public:
    Callback(data::ContactSet& set, const std::vector<PairInfo>& pairs) : set_(set), pairs_(pairs) {}

    void on_pair_complete(std::uint64_t user_value,
                          const phys_collision::collision_tasks::PairManifold& manifold) override;

private:
    data::ContactSet& set_;
    const std::vector<PairInfo>& pairs_;
};

}  // namespace rararerud_collision::low::detect
