// A resting contact softens its normal row against the masses its last
// build took while the articulation holds still; once any of its links
// moves, the masses are taken again, and the step is the one a world that
// never kept them takes.

#include <rararerud/loader.hpp>
#include <rararerud/simulator.hpp>

#include <rararerud_collision/low/data.hpp>
#include <rararerud_core/data/kinematics.hpp>
#include <rararerud_core/model/options.hpp>
#include <rararerud_hl/data.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>

namespace rararerud::simulator {
namespace {

namespace rc = rararerud_core;
using rararerud_collision::low::data::ContactData;

// A box on the floor with an arm on a sprung hinge held above it: turning
// the arm changes the articulation's mass matrix and leaves the box's
// contacts where they are.
constexpr const char* kBoxWithArm = R"(<mujoco model="box_with_arm">
  <option timestep="0.002"/>
  <worldbody>
    <geom name="floor" type="plane" size="0 0 0.1"/>
    <body name="base" pos="0 0 0.1">
      <freejoint/>
      <geom type="box" size="0.2 0.1 0.1" mass="4"/>
      <body name="arm" pos="0 0 0.15">
        <joint name="elbow" type="hinge" axis="1 0 0" stiffness="40" damping="2"/>
        <geom type="capsule" fromto="0 0 0 0 0.25 0" size="0.03" mass="1"/>
      </body>
    </body>
  </worldbody>
</mujoco>)";

rc::model::Model box_with_arm(std::uint8_t solver) {
    rc::model::Model model = loader::load_mjcf_str(kBoxWithArm);
    model.components_mut().get_mut<rc::model::options::Options>().solver_type = solver;
    return model;
}

rc::data::InstanceState settled(const rc::model::Model& model) {
    rc::data::InstanceState state = rararerud_hl::data::make_data(model);
    for (int n = 0; n < 1000; ++n) step(model, state);
    return state;
}

/// `state` with no masses kept: its next build takes every contact's afresh.
rc::data::InstanceState forgetting(rc::data::InstanceState state) {
    state.components.get_mut<ContactData>().set.reference_masses = {};
    return state;
}

const rc::data::kinematics::DofKinematics& dofs(const rc::data::InstanceState& state) {
    return state.components.get<rc::data::kinematics::DofKinematics>();
}

struct Turn {
    const char* name;
    std::uint8_t solver;
    /// Added to the elbow's angle of the settled world (rad).
    float angle;

    friend void PrintTo(const Turn& t, std::ostream* os) { *os << t.name; }
};

class TurnedArm : public ::testing::TestWithParam<Turn> {};

TEST_P(TurnedArm, TakesTheMassesAgainAsAWorldThatKeptNone) {
    const rc::model::Model model = box_with_arm(GetParam().solver);
    rc::data::InstanceState kept = settled(model);
    ASSERT_EQ(kept.components.get<ContactData>().set.active_contacts.size(), 4u);
    // The elbow's angle is the last position DOF.
    kept.components.get_mut<rc::data::kinematics::DofKinematics>().pos.back() += GetParam().angle;
    rc::data::InstanceState fresh = forgetting(kept);
    for (int n = 0; n < 3; ++n) {
        step(model, kept);
        step(model, fresh);
        EXPECT_EQ(dofs(kept).pos, dofs(fresh).pos) << "step " << n;
        EXPECT_EQ(dofs(kept).vel, dofs(fresh).vel) << "step " << n;
    }
}

INSTANTIATE_TEST_SUITE_P(Solvers, TurnedArm,
                         ::testing::Values(Turn{"pgs_up", 0, 0.05f}, Turn{"pgs_down", 0, -0.2f},
                                           Turn{"newton_up", 3, 0.05f}, Turn{"newton_down", 3, -0.2f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RestingContacts, KeepTheirMassesAndRestAsIfTakenEveryStep) {
    for (const std::uint8_t solver : {std::uint8_t{0}, std::uint8_t{3}}) {
        const rc::model::Model model = box_with_arm(solver);
        rc::data::InstanceState kept = settled(model);
        rc::data::InstanceState fresh = kept;
        for (int n = 0; n < 500; ++n) {
            step(model, kept);
            fresh = forgetting(std::move(fresh));
            step(model, fresh);
        }
        const auto& set = kept.components.get<ContactData>().set;
        EXPECT_EQ(set.reference_masses.size(), set.active_contacts.size()) << int(solver);
        const auto& a = dofs(kept).pos;
        const auto& b = dofs(fresh).pos;
        ASSERT_EQ(a.size(), b.size());
        for (std::size_t k = 0; k < a.size(); ++k) EXPECT_NEAR(a[k], b[k], 1e-5f) << "DOF " << k << ", solver " << int(solver);
    }
}

}  // namespace
}  // namespace rararerud::simulator
