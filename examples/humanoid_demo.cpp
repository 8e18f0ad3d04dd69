// The humanoid demo: a 27-DOF humanoid-like tree with hard joint limits,
// damped springs and friction loss falls freely for two seconds, first as one
// world on one thread, then as a batch of 1024 slightly different worlds on
// every core of the shared worker pool. It prints what happened and how fast.

#include "example_scenes/articulated.hpp"
#include "example_scenes/measure.hpp"
#include "example_scenes/start_pose.hpp"

#include "rararerud_core/data/kinematics.hpp"
#include "rararerud_core/data/pipeline_data.hpp"
#include "rararerud_core/sim/batch.hpp"
#include "rararerud_core/sim/world.hpp"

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
using Clock = std::chrono::steady_clock;

constexpr float kSeconds = 2.0f;
constexpr std::size_t kBatch = 1024;
// Worlds per task of a batch step. Kept small so the last tasks of a step end
// close together: a worker left idle long at the end of one step falls asleep
// and starts late on the next, which costs more than the extra tasks.
constexpr std::size_t kGrain = 2;
constexpr float kFrictionLoss = 0.5f;

/// A world whose joints below the pelvis start bent a little and moving
/// at up to 3 rad/s, drawn from `seed`.
rc::sim::World make_world(const rc::model::Model& model, std::uint32_t seed) {
    rc::sim::World world(model);
    example_scenes::perturb_pose(model, world.state.components.get_mut<rc::data::kinematics::DofKinematics>(), seed);
    return world;
}

/// Raises `deepest` to the world's present limit violation when that is deeper.
void track_violation(const rc::sim::World& world, float& deepest) {
    deepest = std::max(deepest, example_scenes::limit_violation(world.model(), world.state));
}

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

/// How far the centre of mass fell below the straight line it was launched
/// on: without contacts only gravity moves it, as a projectile.
double fall(const example_scenes::Measurement& start, const example_scenes::Measurement& end) {
    return start.com.z() + start.com_velocity.z() * kSeconds - end.com.z();
}

/// Prints the energy and the fall of the centre of mass from `start` to `end`.
void print_motion(const example_scenes::Measurement& start, const example_scenes::Measurement& end, float g,
                  float dt) {
    const double t = kSeconds;
    fmt::print("  mechanical energy     {:.2f} J at the start, {:.2f} J at the end\n"
               "                        ({:.2f} J taken by spring damping, friction loss and limit impacts)\n",
               start.energy, end.energy, start.energy - end.energy);
    fmt::print("  centre of mass fell   {:.4f} m below its launch line\n"
               "                        (1/2 g t^2 = {:.4f} m; semi-implicit Euler adds g dt t / 2 = {:.4f} m)\n",
               fall(start, end), 0.5 * g * t * t, 0.5 * g * dt * t);
}

}  // namespace

int main() {
    const rc::model::Model model = example_scenes::make_model(
        example_scenes::humanoid_tree({.limits = true, .springs = true, .frictionloss = kFrictionLoss}));
    const auto& options = model.components().get<rc::model::options::Options>();
    const auto steps = static_cast<std::size_t>(kSeconds / options.timestep + 0.5f);
    const float g = -options.gravity.z();

    fmt::print("A 27-DOF humanoid-like tree (floating pelvis; ball waist, shoulders and hips; hinge elbows,\n"
               "knees and ankles) with hard joint limits, damped hinge springs and {} N m friction loss\n"
               "falls freely for {} s in steps of {} ms.\n\n",
               kFrictionLoss, kSeconds, options.timestep * 1000.0f);

    // One world on this thread.
    rc::sim::World world = make_world(model, 0);
    float deepest_single = 0.0f;
    auto pipeline = rc::data::PipelineData::take(vorrik_utils::mem::mem_pool(), model);
    const example_scenes::Measurement start = example_scenes::measure(model, world.state, *pipeline);
    const Clock::time_point single_start = Clock::now();
    for (std::size_t n = 0; n < steps; ++n) {
        world.step(*pipeline);
        track_violation(world, deepest_single);
    }
    const double single_seconds = seconds_since(single_start);
    const double single_rate = static_cast<double>(steps) / single_seconds;
    fmt::print("One world, one thread: {} steps in {:.1f} ms, {:.0f} steps/s\n", steps, single_seconds * 1e3,
               single_rate);
    print_motion(start, example_scenes::measure(model, world.state, *pipeline), g, options.timestep);
    fmt::print("  deepest limit violation {:.4f} rad\n\n", deepest_single);

    // A batch of worlds, each step of all worlds spread over the pool.
    std::vector<rc::sim::World> worlds;
    std::vector<example_scenes::Measurement> starts;
    std::vector<float> deepest_violations(kBatch, 0.0f);
    for (std::size_t w = 0; w < kBatch; ++w) {
        worlds.push_back(make_world(model, static_cast<std::uint32_t>(w + 1)));
        starts.push_back(example_scenes::measure(model, worlds.back().state, *pipeline));
    }
    const auto track = [&](std::size_t w) { track_violation(worlds[w], deepest_violations[w]); };
    const Clock::time_point batch_start = Clock::now();
    for (std::size_t n = 0; n < steps; ++n) rc::sim::step_batch(worlds, kGrain, track);
    const double batch_seconds = seconds_since(batch_start);
    const double batch_rate = static_cast<double>(steps * kBatch) / batch_seconds;
    const std::size_t threads = vorrik_utils::thread_pool::native::thread_pool().num_threads();
    fmt::print("{} worlds, {} threads: {} steps in {:.2f} s, {:.0f} steps/s ({:.1f} x one world)\n", kBatch, threads,
               steps * kBatch, batch_seconds, batch_rate, batch_rate / single_rate);

    double dissipated_min = 1e30, dissipated_max = -1e30, worst_fall_error = 0.0;
    float deepest = 0.0f;
    for (std::size_t w = 0; w < kBatch; ++w) {
        const example_scenes::Measurement end = example_scenes::measure(model, worlds[w].state, *pipeline);
        const double dissipated = starts[w].energy - end.energy;
        dissipated_min = std::min(dissipated_min, dissipated);
        dissipated_max = std::max(dissipated_max, dissipated);
        worst_fall_error = std::max(worst_fall_error, std::abs(fall(starts[w], end) - 0.5 * g * kSeconds * kSeconds));
        deepest = std::max(deepest, deepest_violations[w]);
    }
    fmt::print("  energy dissipated     {:.2f} J to {:.2f} J per world\n", dissipated_min, dissipated_max);
    fmt::print("  centre of mass fall   within {:.4f} m of 1/2 g t^2 in every world\n", worst_fall_error);
    fmt::print("  deepest limit violation {:.4f} rad over all worlds\n", deepest);
    return 0;
}
