/*
 * Tests stepping at two levels. The first tests call the free functions on one model and one
 * state, covering frame counting, keyframes and stepping on many threads. The later ones go
 * through the simulator object, which holds several worlds and turns elapsed time into whole
 * steps, keeping the remainder in an accumulator. Those that tick pass in a fake clock, so a
 * tick's step budget is spent by a known amount per reading and not by the machine's speed.
 */
#include "support.hpp"

#include <rararerud/loader.hpp>
#include <rararerud/plugins/frame.hpp>
#include <rararerud/rararerud.hpp>
#include <rararerud/simulator.hpp>

#include <rararerud_actuator/low/data.hpp>
#include <rararerud_core/data/kinematics.hpp>
#include <rararerud_core/index_error.hpp>
#include <rararerud_core/data/set_dof_pos.hpp>
#include <rararerud_hl/data.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

namespace rararerud::simulator {
namespace {

using plugins::frame::FrameData;
using rararerud_core::data::kinematics::DofKinematics;
using tarquen_scene_descriptor::keyframe::Keyframe;

// Two joint positions, both starting at 0; the keyframe lists below are sized against that.
rararerud_core::model::Model pendulum(float timestep = 0.002f) {
    return loader::SceneLoaderFromTsd{testing::pendulum_world(timestep)}.try_load();
}

TEST(StepDriver, FrameCountOfAKeyframeTimeIsCutAndSaturated) {
    const struct {
        float time, timestep;
        // The quotient is cut, not rounded: 0.002f is slightly above 0.002, so 1 / 0.002f falls
        // just under 500 and gives 499, while 0.005f is slightly below 0.005 and gives 200.
        // Negative and NaN times give 0, and 1e15 frames stop at the largest 32-bit count.
        std::uint32_t count;
    } cases[] = {{1.0f, 0.005f, 200}, {1.0f, 0.002f, 499}, {0.5f, 0.01f, 50}, {0.5f, 0.002f, 249}, {-1.0f, 0.002f, 0},
                 {std::nanf(""), 0.002f, 0}, {1e12f, 0.001f, std::numeric_limits<std::uint32_t>::max()}};
    for (const auto& c : cases) EXPECT_EQ(frame_count_at(c.time, c.timestep), c.count) << c.time << " / " << c.timestep;
}

TEST(StepDriver, StepsAreCountedOverAWindowOfSixty) {
    const auto model = pendulum();
    auto state = rararerud_hl::data::make_data(model);
    forward_kinematic(model, state);
    EXPECT_EQ(state.components.find_mut<FrameData>(), nullptr) << "forward kinematics counts no step";
    step(model, state);
    // This reference is read again after 60 more steps, so it relies on the frame data staying in
    // place while the world steps.
    const FrameData& frame = *state.components.find_mut<FrameData>();
    EXPECT_EQ(frame.frame_count, 1u);
    EXPECT_EQ(frame.mean_frame_cost, frame.last_frame_cost);
    for (int i = 0; i < 60; ++i) step(model, state);
    EXPECT_EQ(frame.frame_count, 61u);
    // 61 steps were taken but 60 costs are kept: the count runs on while the window drops its
    // oldest entry.
    EXPECT_EQ(frame.frame_costs.size(), 60u);
    // The start time is set only while a step is under way.
    EXPECT_FALSE(frame.frame_start.has_value());
}

TEST(StepDriver, KeyframeLongerThanTheWorldIsRefusedBeforeWriting) {
    const auto model = pendulum();
    auto state = rararerud_hl::data::make_data(model);
    // One position for two joints is accepted: the list writes the front of the state and the
    // second joint keeps its 0.
    set_keyframe(model, state, Keyframe{.time = 1.0f, .dof_pos = {0.5f}});
    EXPECT_EQ(state.components.get_mut<DofKinematics>().pos, (std::vector<float>{0.5f, 0.0f}));
    EXPECT_EQ(state.components.get_mut<FrameData>().frame_count, 499u);
    // The two positions fit and only the three velocities are too many. Every list has to be
    // checked before the first write, or the positions would already have changed when the error
    // is thrown.
    EXPECT_THROW(set_keyframe(model, state, Keyframe{.time = 3.0f, .dof_pos = {0.1f, 0.2f}, .dof_vel = {1, 2, 3}}),
                 rararerud_core::IndexError);
    EXPECT_EQ(state.components.get_mut<DofKinematics>().pos, (std::vector<float>{0.5f, 0.0f}));
    EXPECT_EQ(state.components.get_mut<FrameData>().frame_count, 499u);
}

TEST(StepDriver, KeyframeWithAPositionThatIsNotFiniteIsRefusedBeforeWriting) {
    const auto model = pendulum();
    auto state = rararerud_hl::data::make_data(model);
    set_keyframe(model, state, Keyframe{.dof_pos = {0.5f}});
    const std::vector<float> velocities = state.components.get_mut<DofKinematics>().vel;
    for (const float bad : {std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::infinity()}) {
        try {
            // The bad value sits behind a good one, so a check made while writing would leave 0.1
            // in the first joint. The velocity list is valid and must not be written either.
            set_keyframe(model, state, Keyframe{.dof_pos = {0.1f, bad}, .dof_vel = {1.0f}});
            ADD_FAILURE() << "written";
        } catch (const rararerud_core::data::InvalidDofPos& invalid) {
            EXPECT_STREQ(invalid.what(), "keyframe dof_pos[1] is not finite");
        }
        EXPECT_EQ(state.components.get_mut<DofKinematics>().pos, (std::vector<float>{0.5f, 0.0f}));
        EXPECT_EQ(state.components.get_mut<DofKinematics>().vel, velocities);
    }
}

// One hinge driven by two motors.
constexpr std::string_view kMotors = R"(<mujoco>
  <worldbody><body name="b"><joint name="j" type="hinge" axis="0 1 0"/>
    <geom type="capsule" fromto="0 0 0 0.5 0 0" size="0.05" mass="1"/></body></worldbody>
  <actuator><motor name="m0" joint="j"/><motor name="m1" joint="j"/></actuator>
</mujoco>)";

std::vector<float>& ctrls(rararerud_core::data::InstanceState& state) {
    return state.components.get_mut<rararerud_actuator::low::data::ActuatorData>().ctrls;
}

TEST(StepDriver, KeyframeControlsGoToTheActuatorsWhenTheyFit) {
    const auto model = loader::load_mjcf_str(kMotors);
    auto state = rararerud_hl::data::make_data(model);
    // The model has two motors; a single control sets the first and leaves the second at 0.
    set_keyframe(model, state, Keyframe{.dof_pos = {0.3f}, .ctrl = {0.5f}});
    EXPECT_EQ(ctrls(state), (std::vector<float>{0.5f, 0.0f}));
    // With no positions given, the joint stays at 0.3, which the check after the refused keyframe
    // relies on.
    set_keyframe(model, state, Keyframe{.ctrl = {-1.0f, 2.0f}});
    EXPECT_EQ(ctrls(state), (std::vector<float>{-1.0f, 2.0f}));
    EXPECT_THROW(set_keyframe(model, state, Keyframe{.dof_pos = {0.9f}, .ctrl = {1, 2, 3}}), rararerud_core::IndexError);
    EXPECT_EQ(ctrls(state), (std::vector<float>{-1.0f, 2.0f}));
    EXPECT_EQ(state.components.get_mut<DofKinematics>().pos, (std::vector<float>{0.3f})) << "nothing written";

    // A free body without motors has no room for even one control.
    const auto plain = loader::load_mjcf_str("<mujoco><worldbody><body><freejoint/><geom size=\"0.1\"/></body></worldbody></mujoco>");
    auto without = rararerud_hl::data::make_data(plain);
    EXPECT_THROW(set_keyframe(plain, without, Keyframe{.ctrl = {1}}), rararerud_core::IndexError) << "no actuators";

    rararerud::RarareRud sim;
    sim.set_model(loader::load_mjcf_str(kMotors));
    sim.alloc_instance();
    sim.alloc_instance();
    // With false the list is cut into one block per world: two motors each, so world 0 takes 1 and
    // 2, and world 1 takes 3 and 4.
    sim.set_all_keyframe(Keyframe{.ctrl = {1, 2, 3, 4}}, false);
    EXPECT_EQ(ctrls(sim.instances.items[1].state), (std::vector<float>{3.0f, 4.0f}));
    // Three values would fill world 0 and half of world 1. The length is checked against all
    // worlds first, so world 0 keeps its old controls.
    EXPECT_THROW(sim.set_all_keyframe(Keyframe{.ctrl = {5, 6, 7}}, false), rararerud_core::IndexError);
    EXPECT_EQ(ctrls(sim.instances.items[0].state), (std::vector<float>{1.0f, 2.0f})) << "a short list writes no world";
}

TEST(StepDriver, WorldsSteppedOnSixteenThreadsMatchOneThreadBitForBit) {
    const auto model = pendulum();
    const Keyframe swing{.dof_pos = {0.4f, -0.3f}};
    auto serial = rararerud_hl::data::make_data(model);
    set_keyframe(model, serial, swing);
    for (int i = 0; i < 10000; ++i) step(model, serial);
    // All states are built before any thread starts: the threads hold references into this vector,
    // and growing it could move the elements under them. The model is shared and only read; each
    // thread writes its own state.
    std::vector<rararerud_core::data::InstanceState> states;
    for (int t = 0; t < 16; ++t) {
        states.push_back(rararerud_hl::data::make_data(model));
        set_keyframe(model, states.back(), swing);
    }
    std::vector<std::thread> threads;
    for (auto& state : states) {
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i) step(model, state);
        });
    }
    for (auto& thread : threads) thread.join();
    const auto& expected = serial.components.get_mut<DofKinematics>();
    for (auto& state : states) {
        const auto& dofs = state.components.get_mut<DofKinematics>();
        // Vector equality compares the floats exactly, with no tolerance, so any difference in the
        // order of arithmetic between threads could show here.
        EXPECT_EQ(dofs.pos, expected.pos);
        EXPECT_EQ(dofs.vel, expected.vel);
    }
    // Worlds that all stood still would match as well, so motion is checked separately.
    EXPECT_NE(expected.pos[0], 0.4f) << "the pendulum moved";
}

// Each reading of the clock moves it by one step's cost, so stepping costs
// exactly `fake_step_cost` per step whatever the machine's load.
std::chrono::steady_clock::time_point fake_instant;
// Shared by all tests in this file, so each test that ticks sets it first. The instant itself is
// never reset, as only differences between readings count.
rararerud::Duration fake_step_cost{0};

std::chrono::steady_clock::time_point fake_now() {
    fake_instant += fake_step_cost;
    return fake_instant;
}

// The world must have frame data already, which it gets from its first step or from a keyframe.
std::uint32_t frames(const rararerud::SceneInstance& instance) {
    return instance.state.components.find<FrameData>()->frame_count;
}

TEST(RarareRud, AccumulatorStepsWholeTimesteps) {
    rararerud::RarareRud sim;
    sim.set_model(pendulum(0.01f));
    ASSERT_EQ(sim.alloc_instance(), 0u);
    using std::chrono::milliseconds;
    // Free steps on the test's clock: a loaded machine's first step can outlast the tick's budget.
    fake_step_cost = rararerud::Duration(0);
    // 25 ms hold two steps of 10 ms and leave 5 ms; the next tick's 5 ms complete the third step.
    sim.tick(milliseconds(25), &fake_now);
    const auto& instance = sim.instances.items[0];
    EXPECT_EQ(frames(instance), 2u);
    EXPECT_EQ(instance.accumulator, milliseconds(5));
    sim.tick(milliseconds(5), &fake_now);
    EXPECT_EQ(frames(instance), 3u);
    EXPECT_EQ(instance.sim_time, milliseconds(30));
}

/// Sees every step of its world: the frame count it was called at, and
/// refuses the step once `allowed` calls have passed.
class CountingHook final : public rararerud::BeforeStep {
public:
    // Keeps a reference to the caller's vector, which must stay alive for as long as the world can
    // step.
    CountingHook(std::vector<std::uint32_t>& seen, std::size_t allowed) : seen_(seen), allowed_(allowed) {}
    bool before_step(const rararerud_core::model::Model&, rararerud_core::data::InstanceState& state) override {
        // A world that never stepped keeps no frame data yet.
        const auto* frame = state.components.find<FrameData>();
        seen_.push_back(frame != nullptr ? frame->frame_count : 0);
        // The call is recorded before the comparison, so refused calls are in the list too. With 3
        // allowed, calls one to three pass and every later one is refused.
        return seen_.size() <= allowed_;
    }

private:
    std::vector<std::uint32_t>& seen_;
    std::size_t allowed_;
};

TEST(RarareRud, AStepHookRunsBeforeEveryStepAndARefusalSkipsTheStepAndDropsTheTimeLeft) {
    rararerud::RarareRud sim;
    sim.set_model(pendulum(0.01f));
    ASSERT_EQ(sim.alloc_instance(), 0u);
    std::vector<std::uint32_t> seen;
    sim.instances.items[0].step_hooks.push_back(std::make_unique<CountingHook>(seen, 3));
    using std::chrono::milliseconds;
    fake_step_cost = rararerud::Duration(0);
    sim.tick(milliseconds(25), &fake_now);
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{0, 1}));
    // The third call lets its step go, the fourth refuses: the 25 ms left are dropped.
    sim.tick(milliseconds(35), &fake_now);
    const auto& instance = sim.instances.items[0];
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{0, 1, 2, 3}));
    EXPECT_EQ(frames(instance), 3u);
    // The 5 ms carried over and the new 35 ms would cover four steps. One runs, and the refusal
    // clears the rest instead of leaving it for the next tick, so simulated time stays at three
    // steps.
    EXPECT_EQ(instance.accumulator, milliseconds(0));
    EXPECT_EQ(instance.sim_time, milliseconds(30));
    // A single step asks the hook too, and a refusal leaves the world as it was.
    sim.step();
    EXPECT_EQ(frames(instance), 3u);
    EXPECT_EQ(seen.size(), 5u);
}

TEST(RarareRud, FastSteppingKeepsUpWithRealTimeAtSmallTimesteps) {
    using namespace std::chrono;
    fake_step_cost = microseconds(5);
    const nanoseconds frame = microseconds(16700);
    for (const float timestep : {0.001f, 0.0005f}) {
        rararerud::RarareRud sim;
        sim.set_model(pendulum(timestep));
        sim.alloc_instance();
        for (int i = 0; i < 60; ++i) sim.tick(frame, &fake_now);
        const auto& instance = sim.instances.items[0];
        // Rounding is needed because the float time step is not exact: 0.001f times 1e9 is
        // slightly above 1000000.
        const nanoseconds dt(static_cast<std::int64_t>(std::llround(timestep * 1e9)));
        // 60 frames of 16.7 ms make 1002 ms, which is 1002 steps at 1 ms and 2004 at 0.5 ms. Time
        // not yet stepped has to be in the accumulator.
        EXPECT_EQ(instance.sim_time + instance.accumulator, 60 * frame) << timestep;
        EXPECT_LT(instance.accumulator, dt) << "all of one real second is simulated at " << timestep;
        EXPECT_GE(instance.sim_time, seconds(1)) << timestep;
        EXPECT_EQ(frames(instance), instance.sim_time / dt) << timestep;
    }
}

TEST(RarareRud, AStallStepsOneBudgetPerTickAndKeepsTheRest) {
    using namespace std::chrono;
    fake_step_cost = milliseconds(1);
    rararerud::RarareRud sim;
    sim.set_model(pendulum(0.001f));
    sim.alloc_instance();
    const auto& instance = sim.instances.items[0];
    // At 1 ms per clock reading, this is the number of steps that use up one tick's budget.
    const std::uint32_t per_budget = static_cast<std::uint32_t>(instance.step_budget / fake_step_cost);
    sim.tick(seconds(100), &fake_now);
    EXPECT_GE(frames(instance), per_budget);
    EXPECT_LE(frames(instance), per_budget + 1) << "the step that crosses the budget is the last";
    EXPECT_EQ(instance.sim_time + instance.accumulator, seconds(100)) << "nothing is dropped";
    const std::uint32_t first = frames(instance);
    // No new time is added, so these steps can come only from the backlog the first tick left.
    sim.tick(nanoseconds(0), &fake_now);
    EXPECT_EQ(frames(instance), 2 * first) << "the next tick goes on catching up";
}

TEST(RarareRud, KeyframesGoToEveryWorldOrToEachItsOwnBlock) {
    rararerud::RarareRud sim;
    sim.set_model(pendulum());
    sim.alloc_instance();
    sim.alloc_instance();
    sim.set_all_keyframe(Keyframe{.time = 1.5f, .dof_pos = {0.1f, 0.2f, 0.3f, 0.4f}}, false);
    EXPECT_EQ(sim.instances.items[1].state.components.get_mut<DofKinematics>().pos, (std::vector<float>{0.3f, 0.4f}));
    // Simulated time is the keyframe's own 1.5 s. Rebuilt from a cut frame count it would be 749
    // steps of 2 ms, or 1498 ms.
    EXPECT_EQ(sim.instances.items[0].sim_time, std::chrono::milliseconds(1500));
    // Two positions are enough for one world but not for two blocks of two, so the call is
    // refused. With true, the same list is valid because each world gets all of it.
    EXPECT_THROW(sim.set_all_keyframe(Keyframe{.dof_pos = {0.7f, 0.8f}}, false), rararerud_core::IndexError);
    EXPECT_EQ(sim.instances.items[0].state.components.get_mut<DofKinematics>().pos, (std::vector<float>{0.1f, 0.2f}))
        << "a short list writes no world";
    sim.set_all_keyframe(Keyframe{.dof_pos = {0.7f, 0.8f}}, true);
    EXPECT_EQ(sim.instances.items[1].state.components.get_mut<DofKinematics>().pos, (std::vector<float>{0.7f, 0.8f}));
}

}  // namespace
}  // namespace rararerud::simulator
