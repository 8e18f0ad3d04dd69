// The humanoid demo: a 27-DOF humanoid-like tree with hard joint limits,
// damped springs and friction loss, its links clad in capsules with stiff
// contact springs, compiled from a scene-descriptor world, falls onto a
// ground plane and comes to rest, first as one world on one thread, then as
// a batch of 1024 slightly different worlds on every core of the shared
// worker pool. It prints the contacts it ends on, the ground's normal force
// against the weight, the deepest penetration and how fast it ran.

#include "example_scenes/humanoid_world.hpp"
#include "example_scenes/measure.hpp"
#include "example_scenes/start_pose.hpp"

#include "rararerud_collision/low/data.hpp"
#include "rararerud_collision/low/report.hpp"
#include "rararerud_core/data/kinematics.hpp"
#include "rararerud_core/data/pipeline_data.hpp"
#include "rararerud_core/sim/batch.hpp"
#include "rararerud_core/sim/world.hpp"
#include "rararerud_hl/data.hpp"
#include "rararerud_hl/pipeline.hpp"

#include "vorrik_utils/mem/object.hpp"
#include "vorrik_utils/thread_pool.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

namespace rc = rararerud_core;
namespace rcol = rararerud_collision;
using Clock = std::chrono::steady_clock;

constexpr float kSeconds = 3.0f;
constexpr std::size_t kBatch = 1024;
// Centre-of-mass speed below which a world counts as at rest, in m/s.
constexpr double kRestingSpeed = 0.05;
// Worlds per chunk of the batch. Kept small so the last chunks end close
// together and no worker waits long for the others at the end.
constexpr std::size_t kGrain = 2;

/// Every geometry gets a stiff, well damped contact spring (2·10⁵ N/m) with
/// friction 0.9: the ground holds the tree within a millimetre.
void stiffen_contacts(tarquen_scene_descriptor::World& scene) {
    tarquen_scene_descriptor::multibody::geom::PhysicsMaterial stiff;
    stiff.contact_model = {tarquen_scene_descriptor::force::ConstraintForceModel::ForceSpring{{2e5f, 5000.0f}}};
    stiff.friction = {0.9f, 0.0f, 0.0f};
    for (auto& geometry : scene.hierarchy.geoms) geometry.physics_material = stiff;
    for (auto* geoms : scene.hierarchy.bodies.front().link.iter_link_colliders_mut()) {
        for (auto& geometry : *geoms) geometry.physics_material = stiff;
    }
}

/// A world whose joints below the pelvis start bent a little and moving
/// at up to 3 rad/s, drawn from `seed`.
rc::sim::World make_world(const rc::model::Model& model, std::uint32_t seed) {
    rc::sim::World world(model, model.components().get<rararerud_hl::pipeline::Pipelines>().step);
    world.state = rararerud_hl::data::make_data(model);
    example_scenes::perturb_pose(model, world.state.components.get_mut<rc::data::kinematics::DofKinematics>(), seed);
    return world;
}

/// What the ground does to one world at the end of a step.
struct GroundContact {
    std::size_t contacts = 0;
    /// Sum of the contact forces' vertical components, in N.
    double normal_force = 0.0;
    /// Deepest overlap of any active contact, in m.
    float penetration = 0.0f;
};

GroundContact ground_contact(const rc::sim::World& world) {
    const auto& set = world.state.components.get<rcol::low::data::ContactData>().set;
    const auto& report = world.state.components.get<rcol::low::report::ContactReport>();
    GroundContact out;
    out.contacts = set.active_contacts.size();
    if (report.forces) {
        for (const Eigen::Vector3f& f : report.forces->forces) out.normal_force += f.z();
    }
    for (const auto& active : set.active_contacts) out.penetration = std::max(out.penetration, -set.contacts[active.contact].depth);
    return out;
}

double total_mass(const rc::model::Model& model) {
    double mass = 0.0;
    for (const auto& inertia : model.components().get<rc::model::link::LinkInertias>().inertias) mass += inertia.mass;
    return mass;
}

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

}  // namespace

int main() {
    auto scene = example_scenes::humanoid_world();
    stiffen_contacts(scene);
    rc::model::Model model = example_scenes::compile_with_contacts(std::move(scene));
    model.components_mut().get_mut<rcol::low::model::ContactModel>().report_contact_forces = true;
    const auto& options = model.components().get<rc::model::options::Options>();
    const auto steps = static_cast<std::size_t>(kSeconds / options.timestep + 0.5f);
    const double weight = total_mass(model) * -options.gravity.z();

    fmt::print("A 27-DOF humanoid-like tree (floating pelvis; ball waist, shoulders and hips; hinge elbows,\n"
               "knees and ankles) with hard joint limits, damped hinge springs and {} N m friction loss,\n"
               "its links clad in capsules, falls onto a ground plane for {} s in steps of {} ms.\n"
               "Its weight is {:.1f} N.\n\n",
               example_scenes::kHumanoidFrictionLoss, kSeconds, options.timestep * 1000.0f, weight);

    // One world on this thread.
    rc::sim::World world = make_world(model, 0);
    float deepest_single = 0.0f;
    auto pipeline = rc::data::PipelineData::take(vorrik_utils::mem::mem_pool(), model);
    const Clock::time_point single_start = Clock::now();
    for (std::size_t n = 0; n < steps; ++n) {
        world.step(*pipeline);
        deepest_single = std::max(deepest_single, ground_contact(world).penetration);
    }
    const double single_seconds = seconds_since(single_start);
    const double single_rate = static_cast<double>(steps) / single_seconds;
    const GroundContact single = ground_contact(world);
    fmt::print("One world, one thread: {} steps in {:.1f} ms, {:.0f} steps/s\n", steps, single_seconds * 1e3,
               single_rate);
    fmt::print("  at the end            {} contacts; normal force {:.1f} N against the weight {:.1f} N\n",
               single.contacts, single.normal_force, weight);
    fmt::print("  centre of mass speed  {:.4f} m/s\n",
               example_scenes::measure(model, world.state, *pipeline).com_velocity.norm());
    fmt::print("  deepest penetration   {:.2f} mm over the run\n\n", deepest_single * 1e3f);

    // A batch of worlds spread over the pool, all steps of a world on one
    // worker, so that the pool waits for its slowest worker once.
    std::vector<rc::sim::World> worlds;
    std::vector<float> deepest(kBatch, 0.0f);
    for (std::size_t w = 0; w < kBatch; ++w) worlds.push_back(make_world(model, static_cast<std::uint32_t>(w + 1)));
    const auto track = [&](std::size_t w) { deepest[w] = std::max(deepest[w], ground_contact(worlds[w]).penetration); };
    const Clock::time_point batch_start = Clock::now();
    rc::sim::step_batch_n(worlds, kGrain, static_cast<std::uint32_t>(steps), track);
    const double batch_seconds = seconds_since(batch_start);
    const double batch_rate = static_cast<double>(steps * kBatch) / batch_seconds;
    const std::size_t threads = vorrik_utils::thread_pool::native::thread_pool().num_threads();
    fmt::print("{} worlds, {} threads: {} steps in {:.2f} s, {:.0f} steps/s ({:.1f} x one world)\n", kBatch, threads,
               steps * kBatch, batch_seconds, batch_rate, batch_rate / single_rate);

    std::size_t fewest = SIZE_MAX, most = 0, moving = 0;
    double worst_force_error = 0.0, fastest = 0.0;
    for (std::size_t w = 0; w < kBatch; ++w) {
        const GroundContact end = ground_contact(worlds[w]);
        fewest = std::min(fewest, end.contacts);
        most = std::max(most, end.contacts);
        const double speed = example_scenes::measure(model, worlds[w].state, *pipeline).com_velocity.norm();
        fastest = std::max(fastest, speed);
        // A tree still tumbling carries no steady load.
        if (speed > kRestingSpeed) {
            ++moving;
            continue;
        }
        worst_force_error = std::max(worst_force_error, std::abs(end.normal_force - weight) / weight);
    }
    fmt::print("  at the end            {} to {} contacts per world; normal force within {:.2f} % of the weight on\n"
               "                        the {} worlds at rest\n",
               fewest, most, worst_force_error * 100.0, kBatch - moving);
    fmt::print("  centre of mass speed  at most {:.4f} m/s; {} worlds still tumbling (a tree falling from a bent\n"
               "                        start pose takes up to about 5 s to come to rest)\n",
               fastest, moving);
    fmt::print("  deepest penetration   {:.2f} mm over all worlds\n",
               *std::max_element(deepest.begin(), deepest.end()) * 1e3f);
    return 0;
}
