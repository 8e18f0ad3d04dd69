/*
 * Captures the joint positions and mocap poses that planning works from, under an id drawn from a
 * process-wide counter.
 */
#include "motion_planner/scene_snapshot.hpp"

#include <rararerud_core/data/kinematics.hpp>
#include <rararerud_core/model/scene.hpp>

#include <atomic>

namespace motion_planner {

namespace {

std::atomic<std::uint64_t> next_snapshot_id{1};

}  // namespace

PlanningSceneSnapshot PlanningSceneSnapshot::from_data(const rararerud_core::model::Model& model,
                                                       const rararerud_core::data::InstanceState& state) {
    namespace kin = rararerud_core::data::kinematics;
    const auto& scene = model.components().get<rararerud_core::model::scene::LowPhyScene>();
    PlanningSceneSnapshot out;
    const auto* globals = state.components.find<kin::GlobalTransforms>();
    for (std::size_t m = 0; m < scene.mocaps.size(); ++m) {
        // Global transforms hold the links first and the mocaps after them: with 5 links, mocap 0
        // is entry 5. Without that entry the pose stored in the model is used.
        const std::size_t entry = scene.links.size() + m;
        out.mocap_transforms.push_back(globals && entry < globals->transforms.size() ? globals->transforms[entry]
                                                                                     : scene.mocaps[m].pose);
    }
    // Relaxed order is enough, since the id only has to be unique and publishes no other data.
    out.id = next_snapshot_id.fetch_add(1, std::memory_order_relaxed);
    out.dof_pos = state.components.get<kin::DofKinematics>().pos;
    return out;
}

}  // namespace motion_planner
