// Contacts whose friction holds them stay where they stuck: the friction
// rows' softness lets a held contact give way a little each step, and the
// rows pull that slip back.

#include "contact_support.hpp"
#include "support.hpp"

#include <rararerud_collision/low/data.hpp>
#include <rararerud_core/algorithm/impulse_method/report.hpp>
#include <rararerud_core/model/options.hpp>
#include <rararerud_core/pipeline/constraints/constraints.hpp>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>

namespace {

using namespace mjcf2tsd::testing;

constexpr float kHeldSlip = 1e-5F;

/// The farthest `point()` moves from where it is over the next `steps` steps of `sim`.
template <class Point>
float farthest_move(rararerud_hl::testing::CompiledWorld& sim, int steps, const Point& point) {
    const Eigen::Vector3f start = point();
    float farthest = 0.0F;
    for (int step = 0; step < steps; ++step) {
        sim.step();
        farthest = std::max(farthest, (point() - start).norm());
    }
    return farthest;
}

/// Two 1 kg boxes resting on a plane (friction 1), the second a slide child
/// of the first whose spring pushes them apart with `push` newtons, stepped
/// every `dt` seconds. Each box's friction holds up to 9.8 N.
tsd::World preloaded_pair(float dt, float push) {
    constexpr float kStiffness = 50.0F;
    return compile(fmt::format(R"(<mujoco><option timestep="{}"/><worldbody>
      <geom type="plane" size="5 5 0.1" friction="1"/>
      <body pos="0 0 0.1"><freejoint/><geom type="box" size="0.1 0.1 0.1" mass="1" friction="1"/>
        <body pos="0.3 0 0">
          <joint type="slide" axis="1 0 0" stiffness="{}" springref="{}"/>
          <geom type="box" size="0.1 0.1 0.1" mass="1" friction="1"/>
        </body>
      </body></worldbody></mujoco>)",
                               dt, kStiffness, push / kStiffness));
}

/// A 1 kg box hanging between two fingers, each on a slide joint whose
/// spring presses it against the box with `squeeze` newtons (friction 1).
tsd::World squeezed_box(float squeeze) {
    constexpr float kStiffness = 100.0F;
    const float ref = squeeze / kStiffness;
    return compile(fmt::format(R"(<mujoco><option timestep="0.005"/><worldbody>
      <body pos="0 0 1"><freejoint/><geom type="box" size="0.1 0.1 0.1" mass="1" friction="1"/></body>
      <body pos="-0.15 0 1"><joint type="slide" axis="1 0 0" stiffness="{0}" springref="{1}"/>
        <geom type="box" size="0.05 0.05 0.05" mass="0.2" friction="1"/></body>
      <body pos="0.15 0 1"><joint type="slide" axis="-1 0 0" stiffness="{0}" springref="{1}"/>
        <geom type="box" size="0.05 0.05 0.05" mass="0.2" friction="1"/></body>
      </worldbody></mujoco>)",
                               kStiffness, ref));
}

struct PairCase {
    float dt;
};

class PreloadedPair : public ::testing::TestWithParam<PairCase> {};

// A spring pushing the boxes apart with 5 N, well inside the friction that
// holds each, leaves both where they settled.
TEST_P(PreloadedPair, SticksWhereItSettled) {
    const float dt = GetParam().dt;
    rararerud_hl::testing::CompiledWorld sim = with_contacts(preloaded_pair(dt, 5.0F));
    const auto settle = static_cast<int>(std::lround(0.5F / dt));
    sim.step(settle);
    const auto& pos = sim.dofs().pos;
    const Eigen::Vector2f first(pos[0], pos[1]);
    const float spring = pos[7];
    sim.step(static_cast<int>(std::lround(10.0F / dt)));
    const float first_slip = (Eigen::Vector2f(pos[0], pos[1]) - first).norm();
    const float second_slip = std::abs(pos[0] + pos[7] - first.x() - spring);
    fmt::print("preloaded pair at dt {}: boxes slipped {:.3f} and {:.3f} um in 10 s\n", dt, first_slip * 1e6F,
               second_slip * 1e6F);
    EXPECT_LT(first_slip, kHeldSlip);
    EXPECT_LT(second_slip, kHeldSlip);
}

INSTANTIATE_TEST_SUITE_P(Steps, PreloadedPair, ::testing::Values(PairCase{0.005F}, PairCase{0.002F}),
                         [](const auto& info) { return info.param.dt > 0.003F ? "dt_5ms" : "dt_2ms"; });

// Pushed apart with 12 N, more than either box's friction holds, the pair
// slides: the rows still let a contact go once it reaches its bound.
TEST(OverloadedPair, SlidesPastItsFrictionBound) {
    rararerud_hl::testing::CompiledWorld sim = with_contacts(preloaded_pair(0.005F, 30.0F));
    sim.step(20);
    EXPECT_GT(sim.dofs().pos[7], 1e-3F);
}

// Squeezed with more than its weight over the friction coefficient, a box
// hangs between two fingers without sliding down them.
TEST(SqueezedBox, HangsBetweenTwoFingers) {
    rararerud_hl::testing::CompiledWorld sim = with_contacts(squeezed_box(12.0F));
    sim.step(100);
    const auto& pos = sim.dofs().pos;
    const float height = pos[2];
    EXPECT_GT(height, 0.99F);
    sim.step(2000);
    fmt::print("squeezed box sank {:.3f} um in 10 s\n", (height - pos[2]) * 1e6F);
    EXPECT_LT(std::abs(pos[2] - height), kHeldSlip);
}

// Squeezed with less than its weight over the friction coefficient, the box
// slides down between them.
TEST(SqueezedBox, SlidesWhenTheFingersHoldLessThanItsWeight) {
    rararerud_hl::testing::CompiledWorld sim = with_contacts(squeezed_box(3.0F));
    sim.step(100);
    EXPECT_LT(sim.dofs().pos[2], 0.95F);
}

/// A 1 kg box resting on a plane tilted by atan(`ratio` · 0.98), the
/// friction of both, stepped every 2 ms under `solver` at its default
/// tolerance.
rararerud_hl::testing::CompiledWorld block_on_slope(float ratio, tsd::physics::SolverType solver) {
    constexpr float kFriction = 0.98F;
    const float theta = std::atan(ratio * kFriction);
    // The plane and the box turned about y by -theta: the slope falls along -x.
    tsd::World world = compile(fmt::format(R"(<mujoco><option timestep="0.002"/><worldbody>
      <geom type="plane" size="5 5 0.1" friction="{0}" quat="{1} 0 {2} 0"/>
      <body pos="{3} 0 {4}" quat="{1} 0 {2} 0"><freejoint/>
        <geom type="box" size="0.1 0.1 0.1" mass="1" friction="{0}"/></body>
      </worldbody></mujoco>)",
                                           kFriction, std::cos(theta / 2.0F), -std::sin(theta / 2.0F),
                                           -0.1F * std::sin(theta), 0.1F * std::cos(theta)));
    world.simulate_option.solver_type = solver;
    return with_contacts(world);
}

struct SlopeCase {
    const char* name;
    /// tan θ over the friction coefficient.
    float ratio;
    tsd::physics::SolverType solver;
};

class SlopeBlock : public ::testing::TestWithParam<SlopeCase> {};

// A block held below its friction cone stays where it settled, measured
// from 1 s on. Under Newton its lightly loaded upper corners came to their
// bound every few steps and, anchored afresh with no slip, let it creep down
// by the slip their load held them at each time (39 µm in 10 s at 99 % of
// the cone, 20 µm at 80 %). Under the sweeps the slip it took sliding at its
// bound while it settled, pulled back with what the cone leaves beyond its
// weight, dragged it 27 to 48 µm back up the slope at 97.5 to 99.5 %.
TEST_P(SlopeBlock, StaysWhereItSettled) {
    const SlopeCase& c = GetParam();
    rararerud_hl::testing::CompiledWorld sim = block_on_slope(c.ratio, c.solver);
    const auto& pos = sim.dofs().pos;
    const auto centre = [&] { return Eigen::Vector3f(pos[0], pos[1], pos[2]); };
    sim.step(500);
    const float farthest = farthest_move(sim, 5000, centre);
    fmt::print("block on a slope at {} of its cone: moved at most {:.3f} um from 1 s to 11 s\n", c.ratio,
               farthest * 1e6F);
    EXPECT_LT(farthest, 5e-6F);
}

INSTANTIATE_TEST_SUITE_P(
    Cones, SlopeBlock,
    ::testing::Values(SlopeCase{"edge_newton", 0.99F, tsd::physics::SolverType::Newton},
                      SlopeCase{"four_fifths_newton", 0.8F, tsd::physics::SolverType::Newton},
                      SlopeCase{"four_fifths_pgs", 0.8F, tsd::physics::SolverType::PGS},
                      SlopeCase{"pgs_975", 0.975F, tsd::physics::SolverType::PGS},
                      SlopeCase{"pgs_980", 0.98F, tsd::physics::SolverType::PGS},
                      SlopeCase{"pgs_985", 0.985F, tsd::physics::SolverType::PGS},
                      SlopeCase{"edge_pgs", 0.99F, tsd::physics::SolverType::PGS},
                      SlopeCase{"pgs_995", 0.995F, tsd::physics::SolverType::PGS}),
    [](const auto& info) { return std::string(info.param.name); });

/// The small humanoid of the test fixtures under the projected sweeps,
/// started from its key frame `key` raised by `drop` metres.
rararerud_hl::testing::CompiledWorld fixture_humanoid(const std::string& key, float drop,
                                                     rararerud_hl::testing::CompiledWorld::SolverBackend backend) {
    const std::filesystem::path file = std::filesystem::path(MJCF_FIXTURES) / "humanoid.xml";
    const common_compiler::Bytes bytes = common_compiler::read_to_buf(file);
    tsd::World world = compile(std::string(bytes.begin(), bytes.end()));
    world.simulate_option.solver_type = tsd::physics::SolverType::PGS;
    const auto frame = std::find_if(world.keyframes.begin(), world.keyframes.end(),
                                    [&](const tsd::keyframe::Keyframe& k) { return k.name == key; });
    if (frame == world.keyframes.end()) throw std::runtime_error(file.string() + " has no key frame " + key);
    rararerud_hl::testing::CompiledWorld sim = with_contacts(world);
    sim.backend = backend;
    std::copy(frame->dof_pos.begin(), frame->dof_pos.end(), sim.dofs().pos.begin());
    sim.dofs().pos[2] += drop;
    return sim;
}

struct SweepCase {
    const char* name;
    std::string key;
    float drop;
    int skip;
    rararerud_hl::testing::CompiledWorld::SolverBackend backend;
    double most_sweeps;
};

class HeldPullBack : public ::testing::TestWithParam<SweepCase> {};

// The held contacts of a humanoid lying on the floor pull back slips its
// DOFs cannot all give (its legs straight along its body cannot shorten
// it): pulled back as measured, the friction rows held them as a stress the
// sweeps converged on at the pace of their softness, 70 sweeps a step at
// rest (120 of 200 steps at the cap of 100) and 71 landing from 1 m. Fitted
// to one motion of the humanoid and bounded by the cone, they let the
// sweeps stop within a few sweeps a step.
TEST_P(HeldPullBack, LetsTheSweepsStop) {
    const SweepCase& c = GetParam();
    rararerud_hl::testing::CompiledWorld sim = fixture_humanoid(c.key, c.drop, c.backend);
    sim.step(c.skip);
    sim.model.components_mut().get_mut<rararerud_core::pipeline::constraints::ConstraintsReportModel>().flag = 1;
    constexpr int kCounted = 200;
    std::uint64_t sweeps = 0;
    for (int step = 0; step < kCounted; ++step) {
        sim.step();
        sweeps += sim.world.state.components.get<rararerud_core::algorithm::impulse_method::SolveConstraintsReport>()
                      .max_unilateral_iter;
    }
    const double per_step = static_cast<double>(sweeps) / kCounted;
    fmt::print("humanoid fixture, {}: {:.2f} sweeps a step\n", c.name, per_step);
    EXPECT_LE(per_step, c.most_sweeps);
}

using Backend = rararerud_hl::testing::CompiledWorld::SolverBackend;
INSTANTIATE_TEST_SUITE_P(Humanoid, HeldPullBack,
                         ::testing::Values(SweepCase{"resting_dense", "stand", 0.0F, 2500, Backend::Dense, 8.0},
                                           SweepCase{"resting_sparse", "stand", 0.0F, 2500, Backend::Sparse, 8.0},
                                           SweepCase{"landing_dense", "test", 1.0F, 200, Backend::Dense, 40.0}),
                         [](const auto& info) { return info.param.name; });

// Standing, dropped from 1 m onto its feet, the humanoid's knees come to
// their limits as its feet meet the floor: each knee's limit row and its
// foot's normal row move nearly together, the two feet's friction rows along
// the line between them all but alike (the hips turn about one axis only),
// and a sliding foot's friction loads its own normal. Swept row by row those
// rows crept to their fixed point and 134 of the 500 steps after the landing
// ran to the cap of 100 sweeps; solved together they end every solve.
TEST(HeldPullBack, AnUprightLandingEndsEverySolveBeforeTheCap) {
    rararerud_hl::testing::CompiledWorld sim = fixture_humanoid("stand", 1.0F, Backend::Dense);
    sim.model.components_mut().get_mut<rararerud_core::pipeline::constraints::ConstraintsReportModel>().flag = 1;
    const std::uint64_t cap = sim.model.components().get<rararerud_core::model::options::Options>().max_iterations;
    constexpr int kSteps = 750;  // about 230 falling, then the landing and what follows
    std::uint64_t sweeps = 0, solved_steps = 0, at_cap = 0;
    for (int step = 0; step < kSteps; ++step) {
        sim.step();
        const std::uint64_t step_sweeps =
            sim.world.state.components.get<rararerud_core::algorithm::impulse_method::SolveConstraintsReport>()
                .max_unilateral_iter;
        if (step_sweeps == 0) continue;
        ++solved_steps;
        sweeps += step_sweeps;
        if (step_sweeps >= cap) ++at_cap;
    }
    ASSERT_GT(solved_steps, 400u);
    const double per_step = static_cast<double>(sweeps) / static_cast<double>(solved_steps);
    fmt::print("humanoid fixture landing upright: {:.2f} sweeps a step, {} steps at the cap\n", per_step, at_cap);
    EXPECT_EQ(at_cap, 0u);
    EXPECT_LE(per_step, 20.0);
}

/// The sample humanoid `humanoid_resting.xml` at rest in its key frame
/// "test", under `solver` or the file's own.
rararerud_hl::testing::CompiledWorld sample_humanoid_at_its_key(std::optional<tsd::physics::SolverType> solver = {}) {
    const std::filesystem::path file = std::filesystem::path(RARARERUD_MJCF_DATA_DIR) / "humanoid_resting.xml";
    const common_compiler::Bytes bytes = common_compiler::read_to_buf(file);
    tsd::World world = compile(std::string(bytes.begin(), bytes.end()));
    if (solver) world.simulate_option.solver_type = *solver;
    const auto key = std::find_if(world.keyframes.begin(), world.keyframes.end(),
                                  [](const tsd::keyframe::Keyframe& k) { return k.name == "test"; });
    if (key == world.keyframes.end()) throw std::runtime_error(file.string() + " has no key frame \"test\"");
    rararerud_hl::testing::CompiledWorld sim = with_contacts(world);
    std::copy(key->dof_pos.begin(), key->dof_pos.end(), sim.dofs().pos.begin());
    return sim;
}

// The sample humanoid, started at zero speed from its key frame "test" (the
// pose it settled in, lying on its floor), sinks into its contacts in its
// first second and then rests: its torso moves less than 0.2 mm from 2 s to
// 20 s (2.6 mm with the friction rows' softness alone).
TEST(SampleHumanoid, RestsFromItsTestKeyFrame) {
    rararerud_hl::testing::CompiledWorld sim = sample_humanoid_at_its_key();
    const auto torso = [&] { return Eigen::Vector3f(sim.dofs().pos[0], sim.dofs().pos[1], sim.dofs().pos[2]); };
    sim.step(400);
    const float farthest = farthest_move(sim, 3600, torso);
    fmt::print("sample humanoid: torso moved at most {:.4f} mm from 2 s to 20 s\n", farthest * 1e3F);
    EXPECT_LT(farthest, 2e-4F);
}

// Moved 23 m along its floor, where a position's float step is 2 µm, the
// humanoid rests as it does at the origin: its slips measured between the
// anchors' world points came in steps of that size, which its pull-back of a
// fifth of a slip a step could not take, and the body crept, its ankles
// turning back and forth, at 60.1 sweeps a step (23 of these 1,000 steps at
// the cap) against 6.1 at the origin.
TEST(SampleHumanoid, RestsFarFromTheOriginAsAtIt) {
    struct Place {
        float x, y;
    };
    for (const Place place : {Place{0.0F, 0.0F}, Place{15.0F, -18.0F}}) {
        SCOPED_TRACE(fmt::format("at ({}, {})", place.x, place.y));
        rararerud_hl::testing::CompiledWorld sim = sample_humanoid_at_its_key();
        sim.dofs().pos[0] += place.x;
        sim.dofs().pos[1] += place.y;
        sim.step(400);
        sim.model.components_mut().get_mut<rararerud_core::pipeline::constraints::ConstraintsReportModel>().flag = 1;
        const std::uint64_t cap = sim.model.components().get<rararerud_core::model::options::Options>().max_iterations;
        const auto torso = [&] { return Eigen::Vector3f(sim.dofs().pos[0], sim.dofs().pos[1], sim.dofs().pos[2]); };
        const Eigen::Vector3f start = torso();
        constexpr int kCounted = 1000;
        std::uint64_t sweeps = 0, at_cap = 0;
        float farthest = 0.0F;
        for (int step = 0; step < kCounted; ++step) {
            sim.step();
            const std::uint64_t step_sweeps =
                sim.world.state.components.get<rararerud_core::algorithm::impulse_method::SolveConstraintsReport>()
                    .max_unilateral_iter;
            sweeps += step_sweeps;
            if (step_sweeps >= cap) ++at_cap;
            farthest = std::max(farthest, (torso() - start).norm());
        }
        const double per_step = static_cast<double>(sweeps) / kCounted;
        fmt::print("sample humanoid at ({}, {}): {:.2f} sweeps a step, {} at the cap, torso moved {:.4f} mm\n", place.x,
                   place.y, per_step, at_cap, farthest * 1e3F);
        EXPECT_EQ(at_cap, 0U);
        EXPECT_LE(per_step, 10.0);
        EXPECT_LT(farthest, 1e-4F);
    }
}

// Over 100 s from its key frame, under the sweeps and under Newton, the
// humanoid keeps its torso within 1 mm of where it started and touches only
// where it touched at its first step: 10 contacts, less the head's, 0.07 mm
// deep and carrying nothing, which leaves at the third step as the body
// lifts (under Newton the left hand, sliding in its cone, lifts for its
// seventh step too, as it did before). Its waist and
// pelvis lie on its right arm; pushed back with no more than the arm's
// weight, they sank into it and the torso moved 1.33 mm (2.05 mm under
// Newton) as the arm came to touch the waist and the left thigh.
TEST(SampleHumanoid, RestsFor100SecondsOnItsOwnArm) {
    for (const auto solver : {tsd::physics::SolverType::PGS, tsd::physics::SolverType::Newton}) {
        SCOPED_TRACE(static_cast<int>(solver));
        rararerud_hl::testing::CompiledWorld sim = sample_humanoid_at_its_key(solver);
        const auto torso = [&] { return Eigen::Vector3f(sim.dofs().pos[0], sim.dofs().pos[1], sim.dofs().pos[2]); };
        const auto& set = sim.world.state.components.get<rararerud_collision::low::data::ContactData>().set;
        const auto touching = [&] {
            std::set<std::pair<std::uint64_t, std::uint64_t>> pairs;
            for (const auto& active : set.active_contacts) {
                const auto& c = set.contacts[active.contact];
                pairs.emplace(std::min(c.collider_a, c.collider_b), std::max(c.collider_a, c.collider_b));
            }
            return pairs;
        };
        const Eigen::Vector3f start = torso();
        sim.step();
        const auto first = touching();
        ASSERT_EQ(set.active_contacts.size(), 10U);
        float farthest = 0.0F;
        std::size_t fewest = set.active_contacts.size();
        std::size_t most = fewest;
        std::size_t gained = 0;
        for (int step = 1; step < 20000; ++step) {
            sim.step();
            farthest = std::max(farthest, (torso() - start).norm());
            // Counted once the body has lifted off the head (0.1 s).
            if (step >= 20) fewest = std::min(fewest, set.active_contacts.size());
            most = std::max(most, set.active_contacts.size());
            for (const auto& pair : touching()) gained += first.contains(pair) ? 0 : 1;
        }
        fmt::print("sample humanoid over 100 s: torso moved at most {:.4f} mm, {} to {} contacts, {} gained\n",
                   farthest * 1e3F, fewest, most, gained);
        EXPECT_LT(farthest, 1e-3F);
        EXPECT_GE(fewest, 9U);
        EXPECT_LE(most, 10U);
        EXPECT_EQ(gained, 0U);
    }
}

// At rest the sample humanoid's island keeps its contacts and its pose, so
// each step projects its slips through the fit an earlier step made instead
// of fitting them again; what it pulls back is what a fresh fit each step
// pulls back, so the body rests where a world that forgets its fits rests.
TEST(SampleHumanoid, AtRestPullsBackThroughItsKeptFitWhatAFreshFitWould) {
    for (const auto solver : {tsd::physics::SolverType::PGS, tsd::physics::SolverType::Newton}) {
        SCOPED_TRACE(static_cast<int>(solver));
        rararerud_hl::testing::CompiledWorld kept = sample_humanoid_at_its_key(solver);
        rararerud_hl::testing::CompiledWorld fresh = sample_humanoid_at_its_key(solver);
        auto& fits = fresh.world.state.components.get_mut<rararerud_collision::low::data::ContactData>().set.held_slips;
        float farthest = 0.0F;
        for (int step = 0; step < 2000; ++step) {
            kept.step();
            fits = {};
            fresh.step();
            for (std::size_t d = 0; d < 3; ++d) {
                farthest = std::max(farthest, std::abs(kept.dofs().pos[d] - fresh.dofs().pos[d]));
            }
        }
        fmt::print("sample humanoid: kept and fresh fits {:.3g} mm apart at most over 10 s\n", farthest * 1e3F);
        EXPECT_LT(farthest, 1e-6F);
    }
}

}  // namespace
