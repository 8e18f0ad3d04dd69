/*
 * Picks a body with a ray, drags it towards a target and compares the motion with a spring's. The
 * fixture builds a model and state and advances it one step; the tests then call pick, which
 * stores a PickDrager component in the state, and move that component's target. Later simulator
 * steps read the component and pull the picked link. Both scenes are weightless, so motion comes
 * from the drag alone and can be checked against closed forms.
 */
#include <rararerud/loader.hpp>
#include <rararerud/plugins/pickdrag.hpp>
#include <rararerud/simulator.hpp>

#include <rararerud_broadphase/impls/model.hpp>
#include <rararerud_core/data/kinematics.hpp>
#include <rararerud_hl/data.hpp>
#include <test_support/spring_response.hpp>
#include <test_support/weightless_box_scene.hpp>
#include <vorrik_log/testing/log_capture.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

namespace rararerud::plugins::pickdrag {
namespace {

using rararerud_core::data::kinematics::DofKinematics;
using rararerud_raycast::raycast_low::RaycastInfo;

// Has to equal the timestep of the scenes, because run() divides by it to get a number of steps.
constexpr float kDt = 0.002f;

// A free 0.2 m box at the origin, weightless, above a floor at z = -1.
constexpr std::string_view kBox = test_support::kWeightlessBoxScene;

// A 0.8 m square plate turning about the vertical axis through its centre.
constexpr std::string_view kTurntable = R"(<mujoco>
  <option gravity="0 0 0" timestep="0.002"/>
  <worldbody><body name="plate"><joint name="spin" type="hinge" axis="0 0 1"/>
    <geom type="box" size="0.4 0.4 0.1" mass="1"/></body></worldbody>
</mujoco>)";

// The ray starts 5 m up and points straight down, so x and y choose what is hit: the box's top at
// z = 0.1 within 0.1 m of the axis, the floor at z = -1 further out.
RaycastInfo down_from(float x, float y) { return {{{x, y, 5}, {0, 0, -1}}, 20.0f, false}; }

class PickDrag : public ::testing::Test {
protected:
    explicit PickDrag(std::string_view xml = kBox) : model_(loader::load_mjcf_str(xml)) {
        // The flag has to be set before make_data, so that the state is built from a model that
        // already asks for the workspace. Picking casts its ray through it and fails without it,
        // as the last test shows.
        model_.components_mut().get_mut<rararerud_broadphase::impls::model::BroadPhaseModel>().report_flags.workspace = true;
        state_ = rararerud_hl::data::make_data(model_);
        simulator::step(model_, state_);
    }

    // The first three position entries are the box's translation because its free joint comes
    // first. On the turntable the first entry is the hinge angle, so this is meant for the box
    // scene.
    Eigen::Vector3f box_position() {
        const auto& pos = state_.components.get_mut<DofKinematics>().pos;
        return {pos[0], pos[1], pos[2]};
    }
    Eigen::Vector3f box_velocity() {
        const auto& vel = state_.components.get_mut<DofKinematics>().vel;
        return {vel[0], vel[1], vel[2]};
    }
    // Rounding matters: a float quotient such as 0.1 / 0.002 may land just under 50, and a plain
    // cast would then run 49 steps.
    void run(float seconds) {
        for (int i = 0; i < static_cast<int>(std::lround(seconds / kDt)); ++i) simulator::step(model_, state_);
    }

    rararerud_core::model::Model model_;
    rararerud_core::data::InstanceState state_;
};

// Pulled straight up through its centre, the anchor's error follows
// e'' = -k e - d e' from rest.
double spring_error(double e0, double t) { return test_support::overdamped_spring_error(kStiffness, kDamping, e0, t); }

TEST_F(PickDrag, PullsAFreeBoxToTheTargetAsAnAccelerationSpringAndLetsGoWhenReleased) {
    const auto hit = PickDrager::pick(model_, state_, down_from(0, 0));
    ASSERT_TRUE(hit.has_value());
    EXPECT_TRUE(hit->isApprox(Eigen::Vector3f(0, 0, 0.1f), 1e-5f)) << "the top face";
    PickDrager& drag = state_.components.get_mut<PickDrager>();
    EXPECT_EQ(drag.target, *hit);
    // The anchor is on the top face, 0.1 m above the centre. The target is thus at z = 1.1, and
    // the box comes to rest with its centre at z = 1.
    drag.target = *hit + Eigen::Vector3f(0, 0, 1);

    run(0.1f);
    // The anchor's error is 1.1 - (z + 0.1) = 1 - z, which is compared with the exact solution;
    // the tolerance allows for the finite time step.
    EXPECT_NEAR(1.0 - box_position().z(), spring_error(1.0, 0.1), 0.03) << "the spring's approach";
    run(0.9f);
    EXPECT_TRUE(box_position().isApprox(Eigen::Vector3f(0, 0, 1), 1e-3f)) << box_position().transpose();
    EXPECT_LT(box_velocity().norm(), 1e-3f) << "held at the target";

    // Released while moving, the box keeps its velocity: no force acts.
    drag.target += Eigen::Vector3f(0, 0, 1);
    run(0.05f);
    drag.release();
    // Taken right after the release and before another step, so these are the starting values for
    // the free flight checked below.
    const Eigen::Vector3f velocity = box_velocity(), position = box_position();
    ASSERT_GT(velocity.z(), 1.0f);
    run(0.5f);
    EXPECT_TRUE(box_velocity().isApprox(velocity, 1e-5f)) << box_velocity().transpose();
    // Half a second at constant velocity moves the box by 0.5 * velocity. The raised target would
    // have stopped its centre at z = 2, so passing 2.2 shows that nothing holds it any more.
    EXPECT_TRUE(box_position().isApprox(position + 0.5f * velocity, 1e-4f)) << box_position().transpose();
    EXPECT_GT(box_position().z(), 2.2f) << "past the target it was held towards";
}

class PickDragTurntable : public PickDrag {
protected:
    PickDragTurntable() : PickDrag(kTurntable) {}
    float angle() { return state_.components.get_mut<DofKinematics>().pos[0]; }
};

// Pulled sideways at x from the axis, a row's one entry is J = x: kept
// above 0.1, left out (and the row with it) at 0.05.
TEST_F(PickDragTurntable, JacobianEntriesOfOneTenthOrLessAreLeftOut) {
    // The state is made anew in each pass, so the angle starts at zero and no drag is left over
    // from the pass before. The extra step brings it to where the fixture's constructor left the
    // first one.
    for (const float x : {0.05f, 0.3f}) {
        state_ = rararerud_hl::data::make_data(model_);
        simulator::step(model_, state_);
        const auto hit = PickDrager::pick(model_, state_, down_from(x, 0));
        ASSERT_TRUE(hit.has_value());
        // The target is moved along y, at right angles to the arm along x, so the pull turns the
        // plate with a lever of x.
        state_.components.get_mut<PickDrager>().target = *hit + Eigen::Vector3f(0, 1, 0);
        run(0.2f);
        if (x < 0.1f) {
            // Exact equality is right here: without a row no force ever acts, so the angle keeps
            // its initial zero.
            EXPECT_EQ(angle(), 0.0f) << "no row reaches the hinge";
        } else {
            EXPECT_GT(angle(), 0.5f) << "the plate turns towards the target";
        }
    }
}

TEST_F(PickDrag, MissesAndTheWorldLinkPickNothingAndLeaveADragAlone) {
    // The ray starts above the box and points up, so it meets nothing at all. This differs from
    // hitting the floor, which does create the component but leaves its link empty.
    const RaycastInfo away{{{0, 0, 5}, {0, 0, 1}}, 20.0f, false};
    EXPECT_EQ(PickDrager::pick(model_, state_, away), std::nullopt);
    EXPECT_EQ(state_.components.find<PickDrager>(), nullptr) << "made by the first hit only";
    EXPECT_EQ(PickDrager::pick(model_, state_, down_from(3, 0)), std::nullopt) << "the floor";
    ASSERT_NE(state_.components.find<PickDrager>(), nullptr);
    EXPECT_EQ(state_.components.find<PickDrager>()->link, std::nullopt);

    ASSERT_TRUE(PickDrager::pick(model_, state_, down_from(0.05f, 0)).has_value());
    // Remembered so that the two failed picks that follow can be shown to leave the link and
    // anchor of the running drag as they were.
    const auto picked = state_.components.find<PickDrager>()->link;
    EXPECT_EQ(PickDrager::pick(model_, state_, down_from(3, 0)), std::nullopt);
    EXPECT_EQ(PickDrager::pick(model_, state_, away), std::nullopt);
    const PickDrager& drag = *state_.components.find<PickDrager>();
    EXPECT_EQ(drag.link, picked);
    // The box is still at the origin and unrotated, so the anchor in its own frame equals the hit
    // point in the world, (0.05, 0, 0.1).
    EXPECT_TRUE(drag.local_anchor.isApprox(Eigen::Vector3f(0.05f, 0, 0.1f), 1e-5f)) << drag.local_anchor.transpose();
}

TEST_F(PickDrag, AWorldWithoutBroadPhaseWorkspaceLogsTheFailure) {
    vorrik_log::testing::LogCapture capture("rararerud::plugins::pickdrag");
    model_.components_mut().get_mut<rararerud_broadphase::impls::model::BroadPhaseModel>().report_flags.workspace = false;
    // A new state is needed because state_ was built while the flag was still on.
    auto fresh = rararerud_hl::data::make_data(model_);
    // The ray would hit the box, and the caller gets the same empty result as for a miss; the
    // logged message is what tells a failure from a miss.
    EXPECT_EQ(PickDrager::pick(model_, fresh, down_from(0, 0)), std::nullopt);
    if (capture.installed()) {
        EXPECT_THAT(capture.messages(), ::testing::ElementsAre(::testing::StartsWith("pick raycast failed: ")));
    }
}

}  // namespace
}  // namespace rararerud::plugins::pickdrag
