#include "contact_support.hpp"
#include "support.hpp"

namespace {

using namespace mjcf2tsd::testing;

TEST(MjcfDrop, AFreeBoxComesToRestCarryingItsWeight) {
    const tsd::World world = compile(R"(<mujoco><option timestep="0.002"/><worldbody>
      <geom type="plane" size="0 0 1"/>
      <body pos="0 0 0.15"><freejoint/><geom type="box" size="0.1 0.05 0.1" density="500"/></body>
      </worldbody></mujoco>)");
    rararerud_hl::testing::CompiledWorld w = with_contacts(world);
    // Mass from density: 500 kg/m³ times the box's volume.
    const float mass = 500.0F * 0.2F * 0.1F * 0.2F;
    w.step(1500);
    EXPECT_NEAR(total_contact_force(w).z() / (mass * 9.81F), 1.0F, 0.005F);
    EXPECT_NEAR(w.dofs().pos.at(2), 0.1F, 0.005F);
}

}  // namespace
