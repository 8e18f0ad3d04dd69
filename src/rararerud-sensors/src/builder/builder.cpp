/*
 * Compiles a world's sensor descriptions into the model's sensor modules and schedules the stages
 * that evaluate them. The build checks the lidars, lowers each sensor family into batches, then
 * lays the batches' values end to end and merges their compute flags. Those flags and the batch
 * contents decide what the contact model must provide and which stages enter the pipelines. The
 * two resulting modules share batch indices: a named sensor finds its values through the batch
 * list and the offsets built here.
 */
#include "rararerud_sensors/builder.hpp"

#include "rararerud_sensors/apparent.hpp"
#include "rararerud_sensors/builder/groups.hpp"
#include "rararerud_sensors/builder/lidar.hpp"
#include "rararerud_sensors/low/batch/raycast.hpp"
#include "rararerud_sensors/low/batch/touch.hpp"
#include "rararerud_sensors/low/model.hpp"
#include "rararerud_sensors/low/stage/dynamics.hpp"
#include "rararerud_sensors/low/stage/kinematics.hpp"
#include "rararerud_sensors/low/stage/raycast.hpp"

#include <rararerud_broadphase/impls/plugin.hpp>
#include <rararerud_collision/compile.hpp>
#include <rararerud_collision/low/force.hpp>
#include <rararerud_collision/low/model.hpp>
#include <rararerud_collision/plugin.hpp>
#include <rararerud_core/model/options.hpp>
#include <rararerud_core/pipeline/forward.hpp>
#include <rararerud_sites/builder.hpp>

namespace rararerud_sensors::builder {

namespace {

using rararerud_core::pipeline::forward::ForwardKinematic;
using rararerud_collision::low::force::ComputeContactForces;
using rararerud_collision::plugin::CollisionStage;
using low::stage::dynamics::UpdateDynamicsSensorStage;
using low::stage::kinematics::UpdateKinematicsSensorStage;
using low::stage::raycast::UpdateRaycastSensorStage;
using rararerud_broadphase::impls::plugin::BroadPhase;

struct Built {
    apparent::ApparentSensorModel apparent;
    low::SensorModel sensors;
};

Built build_sensor_model(const rararerud_hl::tsd2model::BuildContext& context, float dt) {
    Built out;
    const auto& set = context.world.sensors;
    SensorGroupContext ctx{context.model, out.sensors.frames, 0};
    // Appends one family's sensors and batches, in the order given. The family must have been
    // built with the current `ctx.batch_index`, because its sensors already carry that index.
    const auto take = [&](std::vector<LowerSensorGroup> groups) {
        for (LowerSensorGroup& g : groups) {
            for (auto& sensor : g.sensors) {
                // Runs before the push, so the current size is the index this sensor is about to
                // get. When a name occurs twice, the later sensor takes it.
                if (sensor.name) out.apparent.name_to_index.insert_or_assign(*sensor.name, out.apparent.sensors.size());
                out.apparent.sensors.push_back(std::move(sensor));
            }
            // The stage has to be read before the batch pointer is moved away in the push below.
            const low::SensorStage stage = g.batch->sensor_stage();
            if (stage == low::SensorStage::Dynamics) out.sensors.has_dynamics_batch = true;
            out.sensors.batches.push(std::move(g.batch), stage);
        }
        // The next family's first batch lands at this position. The frame family adds two batches,
        // so the joint family after it starts at 2.
        ctx.batch_index = out.sensors.batches.list.size();
    };
    take(build_frame_group(set.frame, ctx));
    take(build_joint_group(set.joint, ctx));
    take(build_touch_group(set.touch, ctx));
    take(build_subtree_group(set.subtree, ctx));
    take(build_contact_group(set.contact, ctx));
    take(build_lidar_group(set.lidar, ctx));

    std::size_t sum = 0;
    for (auto& box : out.sensors.batches.list) {
        // Each offset is the sum of the sizes before it: batches of 7, 0 and 2 values get offsets
        // 0, 7 and 7, with 9 values in total.
        out.sensors.value_offsets.push_back(sum);
        box.batch->recompute();
        sum += box.batch->num_values();
        out.sensors.compute_flags |= box.batch->get_prev_compute_flags();
    }
    out.sensors.num_values = sum;
    out.sensors.finalize_raycast_work_plan(dt);
    return out;
}

}  // namespace

// The site model must exist because frame and touch sensors look sites up in it, and the contact
// model because the build below changes its settings.
std::vector<rararerud_hl::tsd2model::PluginDep> SensorModelBuilder::deps() const {
    return {rararerud_hl::tsd2model::dep_on<rararerud_sites::builder::CompileSites>(),
            rararerud_hl::tsd2model::dep_on<rararerud_collision::builder::ContactModelBuilder>()};
}

void SensorModelBuilder::build(rararerud_hl::tsd2model::BuildContext& context) const {
    const float dt = context.model.components().get<rararerud_core::model::options::Options>().timestep;
    const auto& lidars = context.world.sensors.lidar;
    // Lidars are checked before anything is added to the model; the first one rejected ends the
    // build with its message.
    for (std::size_t i = 0; i < lidars.size(); ++i) {
        if (auto text = validate_lidar(lidars[i], i, dt)) {
            throw rararerud_hl::tsd2model::CompileError(rararerud_hl::tsd2model::CompileError::InvalidSensor{std::move(*text)});
        }
    }
    Built built = build_sensor_model(context, dt);
    const low::SensorModel& sensors = built.sensors;

    // What the scheduling below needs is copied into locals here, since `sensors` refers to an
    // object that is moved into the model further down.
    const auto* touch = sensors.batches.find<low::batch::TouchSensorBatch>();
    const bool touch_present = touch != nullptr && touch->num_sensors() > 0;
    const auto* lidar_batch = sensors.batches.find<low::batch::RaycastSensorBatch>();
    const bool lidar_present = lidar_batch != nullptr && lidar_batch->num_sensors() > 0;
    bool kinematics_needed =
        (sensors.compute_flags & (low::FRAME_TRANSFORMS | low::FRAME_LOCAL_VELS | low::FRAME_GLOBAL_VELS)) != 0;
    for (std::size_t i = 0; i < sensors.batches.list.size(); ++i) {
        const auto& box = sensors.batches.list[i];
        // A kinematics batch with values needs its stage whatever flags it asks for.
        if (box.stage == low::SensorStage::Kinematics && box.batch->num_values() > 0) kinematics_needed = true;
    }
    const bool dynamics_needed = sensors.has_dynamics_batch;
    const std::size_t num_values = sensors.num_values;

    auto& contact = context.model.components_mut().get_mut<rararerud_collision::low::model::ContactModel>();
    if ((sensors.compute_flags & low::CONTACT_FORCES) != 0) contact.compute_contact_forces = true;
    if (touch_present) contact.collider_to_contact = true;

    context.model.add_module(std::move(built.apparent));
    context.model.add_module(std::move(built.sensors));
    // Both modules are added even when there are no values, so lookups of them still work, but no
    // stage is scheduled.
    if (num_values == 0) return;

    auto& graphs = context.pipelines;
    if (kinematics_needed) {
        graphs.forward_kinematic.add<UpdateKinematicsSensorStage, ForwardKinematic>({});
        if (touch_present) graphs.forward_kinematic.add_dep<UpdateKinematicsSensorStage, CollisionStage>();
        graphs.step.add<UpdateKinematicsSensorStage, ForwardKinematic>({});
        // Nesting this here loses no lidar: the ray-cast batch always asks for `FRAME_TRANSFORMS`,
        // so a lidar implies the kinematics stage.
        if (lidar_present) graphs.step.add<UpdateRaycastSensorStage, UpdateKinematicsSensorStage, BroadPhase>({});
        if (dynamics_needed) graphs.step.add<UpdateDynamicsSensorStage, ComputeContactForces, UpdateKinematicsSensorStage>({});
    } else if (dynamics_needed) {
        // Without a kinematics stage in the graph, the dynamics stage depends on the contact
        // forces alone.
        graphs.step.add<UpdateDynamicsSensorStage, ComputeContactForces>({});
    }
}

}  // namespace rararerud_sensors::builder
