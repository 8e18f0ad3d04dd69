#pragma once

// The narrow phase's front door. Per step: `clear`, then `push` once per
// broad-phase pair, then one `execute`. `push` sorts each pair into the batch
// of its two shape kinds (or hands it to the plug-in owning a custom shape);
// `execute` runs the batches in table order, then the SDF batch, then each
// plug-in, and every finished pair reaches the caller's `CollisionCallBack`.
// Lists and slabs keep their memory between steps.

#include "phys_collision/collision_tasks/batch_table.hpp"
#include "phys_collision/collision_tasks/pairs.hpp"
#include "phys_collision/collision_tasks/reduction.hpp"
#include "phys_collision/collision_tasks/sdf_pair_config.hpp"
#include "phys_collision/collision_tasks/sdf_pair_tester/task.hpp"
#include "phys_collision/shape.hpp"

#include <Eigen/Core>
#include <Eigen/Geometry>

#include <cstdint>
#include <memory>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

namespace phys_collision::shapes {
class ShapeContainer;
}

namespace phys_collision::collision_tasks {

/// One broad-phase pair as the contact pipeline hands it over.
struct PairInput {
    Shape shape_a;
    Shape shape_b;
    /// B's centre minus A's centre, world axes.
    Eigen::Vector3f offset = Eigen::Vector3f::Zero();
    Eigen::Quaternionf orientation_a = Eigen::Quaternionf::Identity();
    Eigen::Quaternionf orientation_b = Eigen::Quaternionf::Identity();
};

namespace detail {
template <std::size_t... I>
auto batch_lists(std::index_sequence<I...>)
    -> std::tuple<std::vector<typename BatchSpec<static_cast<BatchId>(I)>::Record>...>;
}  // namespace detail

/// The 39 record lists and the SDF list.
class ShapeBatches {
public:
    ShapeBatches();

    template <BatchId Id>
    std::vector<typename BatchSpec<Id>::Record>& list() {
        return std::get<static_cast<std::size_t>(Id)>(lists_);
    }
    template <BatchId Id>
    const std::vector<typename BatchSpec<Id>::Record>& list() const {
        return std::get<static_cast<std::size_t>(Id)>(lists_);
    }
    std::vector<SdfPair>& sdf_list() { return sdf_; }
    const std::vector<SdfPair>& sdf_list() const { return sdf_; }

    /// Empties every list, keeping its memory.
    void clear();

private:
    decltype(detail::batch_lists(std::make_index_sequence<BATCH_COUNT>{})) lists_;
    std::vector<SdfPair> sdf_;
};

/// What a plug-in receives for one pair that involves one of its shapes.
struct PairGenerateContext {
    ShapeBatches& batches;
    BatchesReductionContext& reduction;
    /// The pair's shape the plug-in does not own.
    Shape other;
    /// The owned shape's key inside the plug-in's shape set.
    std::uint64_t handle;
    std::uint64_t user_value;
    float margin;
    /// True when the plug-in's shape was the caller's shape A.
    bool flip;

    void set_to_concave_reduction(PairKey key) { reduction.set_to_concave_reduction(key); }
    void set_reduction_pair_count(PairKey key, std::uint64_t count) { reduction.set_reduction_pair_count(key, count); }
};

/// A shape kind owned by a plug-in (the height field): it makes its own sub-pairs.
class CollisionShapePlugin {
public:
    virtual ~CollisionShapePlugin() = default;
    virtual std::unique_ptr<CollisionShapePlugin> clone_box() const = 0;
    /// The id its `Custom` shapes carry.
    virtual std::uint64_t plugin_id() const = 0;
    /// Forgets what the last step generated.
    virtual void clear_pairs() = 0;
    /// Runs after every batch.
    virtual void solve_collision(const shapes::ShapeContainer& container, BatchesReductionContext& reduction,
                                 CollisionCallBack& callback) = 0;
    virtual void on_pair_generate(PairGenerateContext& context, const PairInput& input,
                                  const shapes::ShapeContainer& container) = 0;
};

class Batches {
public:
    Batches() = default;

    /// Sorts one pair into its batch; `user_value` comes back with its manifold.
    void push(std::uint64_t user_value, const PairInput& input, const shapes::ShapeContainer& container, float margin);
    /// Runs everything pushed since the last `clear`.
    void execute(const shapes::ShapeContainer& container, CollisionCallBack& callback);
    void clear();

    void register_plugin(std::unique_ptr<CollisionShapePlugin> plugin);

    ShapeBatches& batches() { return batches_; }
    const ShapeBatches& batches() const { return batches_; }
    BatchesReductionContext& reduction_context() { return reduction_; }
    /// The settings of the SDF pair test, open to the caller before `execute`.
    SdfPairConfig& sdf_pair_config() { return sdf_config_; }

private:
    ShapeBatches batches_;
    BatchesReductionContext reduction_;
    SdfPairConfig sdf_config_;
    sdf_pair_tester::SdfPairTask sdf_task_;
    std::unordered_map<std::uint64_t, std::unique_ptr<CollisionShapePlugin>> plugins_;
};

}  // namespace phys_collision::collision_tasks
