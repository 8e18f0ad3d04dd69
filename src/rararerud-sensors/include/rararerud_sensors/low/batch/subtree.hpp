#pragma once

#include "rararerud_sensors/low/batch.hpp"

#include <rararerud_core/data/kinematics.hpp>
#include <rararerud_core/model/link.hpp>
#include <rararerud_core/model/scene.hpp>
#include <rararerud_core/model/subtree.hpp>

#include <Eigen/Core>

#include <cstdint>
#include <span>

namespace rararerud_sensors::low::batch {

struct SubtreeSensor {
    enum Kind : std::uint8_t { Com = 0, LinVel = 1, AngMom = 2 };
    /// The subtree's root link.
    std::uint64_t link = 0;
    Kind kind = Com;
};

/// Per link k: the centre of mass of the subtree rooted at k (world), its
/// velocity, and its angular momentum about it. A subtree without mass has
/// all three zero.
void compute_subtree_quantities(const rararerud_core::model::scene::LowPhyScene& scene,
                                const rararerud_core::model::link::LinkInertias& inertias,
                                const rararerud_core::model::subtree::SubtreeModel& subtree,
                                const rararerud_core::data::kinematics::LinkKinematics& kinematics,
                                const rararerud_core::data::kinematics::GlobalTransforms& global,
                                std::span<Eigen::Vector3f> com, std::span<Eigen::Vector3f> lin,
                                std::span<Eigen::Vector3f> ang);

/// Centre of mass, its velocity or angular momentum of a link's subtree.
class SubtreeSensorBatch final : public SensorBatch<SubtreeSensorBatch, SubtreeSensor> {
public:
    static std::size_t value_count(const SubtreeSensor&) { return 3; }
    void compute_sensor_values(const SensorComputeContext& ctx) const override;
    SensorStage sensor_stage() const override { return SensorStage::Kinematics; }
};

}  // namespace rararerud_sensors::low::batch
