/*
 * Assembles the World from a parsed model by running the compile step of each section and then
 * joining the results. The body tree is compiled into a World of its own, because joint options
 * and keyframe sizes are read from it before it is merged. Tendons precede actuators, and
 * actuators precede keyframes, since each later step needs numbers from the earlier one. Merging,
 * replication and validation close the sequence in that order.
 */
#include "mjcf2tsd/actuator.hpp"
#include "mjcf2tsd/assets.hpp"
#include "mjcf2tsd/body_tree.hpp"
#include "mjcf2tsd/driver.hpp"
#include "mjcf2tsd/custom.hpp"
#include "mjcf2tsd/equality.hpp"
#include "mjcf2tsd/force.hpp"
#include "mjcf2tsd/keyframe.hpp"
#include "mjcf2tsd/sensors.hpp"
#include "mjcf2tsd/tendon.hpp"
#include "mjcf2tsd/visual.hpp"

#include <common_compiler/error.hpp>
#include <tarquen_scene_descriptor/tools/error.hpp>
#include <vorrik_utils/merge.hpp>

#include <tuple>

namespace mjcf2tsd {
namespace {

namespace tsd = tarquen_scene_descriptor;
using common_compiler::LoadError;

// The contact override is set only when the merged option has a flag whose override is Enable; in
// other cases the plain options are returned. Spring and impedance are filled separately, so
// leaving out solref or solimp keeps that half of the model at its default.
tsd::physics::SimulateOption compile_simulate_option(const std::optional<mjcf::MjcfOption>& merged) {
    tsd::physics::SimulateOption out = mjcf::simulate_option(merged);
    if (!merged || !merged->flag || merged->flag->override_ != mjcf::FlagStat::Enable) return out;
    tsd::physics::ForceOverride::Impedance model;
    if (auto solref = merged->o_solref()) model.spring = force::spring_from_solref((*solref)[0], (*solref)[1]);
    if (auto solimp = merged->o_solimp()) {
        try {
            model.impedance = tsd::force::Impedance::from(*solimp);
        } catch (const tsd::force::ImpedanceBoundError& failure) {
            throw LoadError::compile(failure.what());
        }
    }
    out.override_contact_force = tsd::physics::ForceOverride{model};
    return out;
}

tsd::others::SceneStatistic statistic(const std::vector<mjcf::SceneStatistic>& sections) {
    tsd::others::SceneStatistic out;
    const auto merged = vorrik_utils::merge::merge_all(sections);
    if (!merged) return out;
    // The single MJCF number is used for all three axes: 2 becomes {2, 2, 2}.
    if (merged->extent) out.extent = std::array{*merged->extent, *merged->extent, *merged->extent};
    out.center = merged->center;
    return out;
}

}  // namespace

tsd::World compile_mujoco(mjcf::Mujoco model, const WorldContext& context) {
    const CompileOptions& options = context.options;
    tsd::World world;
    world.name = model.model.value_or("Mujoco Model");
    const LidarAssets lidar_assets = collect_lidar_assets(model.asset);
    world.assets = compile_assets(model.asset, options);
    const AttachModels attach_models = compile_attach_models(model.asset, context);
    ReplicateRecorder recorder;
    BodyTreeContext body_context{options, recorder, attach_models};
    tsd::World body_tree = compile_world_bodies(model.worldbody, body_context);
    // Taken while body_tree still owns its bodies, as merge_world consumes it further down.
    JointOptions joint_options = get_joint_options(body_tree.hierarchy.bodies);
    const auto merged_option = vorrik_utils::merge::merge_all(model.options);
    const TarquenOptions custom = compile_custom(model.custom);
    // Stored before the actuators are compiled, because get_tendon_ranges reads the finished
    // tendons.
    world.tendon_set.joint_tendons = compile_tendons(model.tendon, options);
    world.actuators = compile_actuators(
        model.actuator, {std::move(joint_options), get_tendon_ranges(world.tendon_set.joint_tendons), options});
    std::tie(world.visual, world.free_camera) = compile_visual(model.visual);
    world.equality_constraint_set = compile_equality(model.equality);
    world.collision_ignores = compile_contact(model.contact);
    world.sensors = compile_sensors(model.sensor, lidar_assets);
    world.statistic = statistic(model.statistic);
    world.simulate_option = compile_simulate_option(merged_option);
    // These two must follow the assignment of the whole simulate_option, which would otherwise
    // overwrite them.
    world.simulate_option.friction_model = custom.friction_model;
    world.simulate_option.solver_type = custom.solver_type;
    KeyStatistic keys;
    // The order of bodies here fixes the layout that qpos and qvel are measured against.
    for (const auto& body : body_tree.hierarchy.bodies) collect_joint_categories(body, keys.categories);
    keys.num_act = world.actuators.size();
    world.keyframes = compile_keyframes(model.keyframe, keys);
    world.extension = compile_extension(model.extension);
    world.compile_options.shape_fit = options.fitaabb ? tsd::others::ShapeFit::Aabb : tsd::others::ShapeFit::InertiaBox;
    world.compile_options.bound_mass = options.bound_mass;
    world.compile_options.bound_inertia = options.bound_inertia;
    // Zero or a negative number leaves total_mass at its default.
    if (options.set_total_mass > 0.0F) world.compile_options.total_mass = options.set_total_mass;
    world.source_path = context.source_path;
    // Replication gets the merged world, and validation comes last so that it judges the world as
    // it will be returned.
    merge_world(world, std::move(body_tree));
    ReplicateRecorder::gen_replicate_out_tree(std::move(recorder), world);
    if (auto failure = world.validate()) throw LoadError::compile(*failure);
    return world;
}

}  // namespace mjcf2tsd
