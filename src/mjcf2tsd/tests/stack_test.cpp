#include "contact_support.hpp"
#include "support.hpp"

#include <fmt/format.h>

#include <string>

namespace {

using namespace mjcf2tsd::testing;

/// Ten 1 kg boxes of 0.2 × 0.2 × 0.1 m stacked exactly on a plane, friction
/// 0.8, every geom of `solref` (the file's default when empty), stepped by
/// the Newton solver.
tsd::World ten_box_stack(const std::string& solref) {
    std::string bodies;
    for (int i = 0; i < 10; ++i) {
        bodies += fmt::format(
            R"(<body pos="0 0 {}"><freejoint/><geom type="box" size="0.1 0.1 0.05" mass="1" friction="0.8" {}/></body>)",
            0.05 + 0.1 * i, solref);
    }
    return compile(fmt::format(R"(<mujoco><option timestep="0.002"/>
      <custom><text name="solver_type" data="newton"/></custom><worldbody>
      <geom type="plane" size="5 5 0.1" friction="0.8" {}/>{}</worldbody></mujoco>)",
                               solref, bodies));
}

// A symmetric stack under symmetric forces stays symmetric: nothing pushes
// its top box sideways or turns it. On a ground tilted by rounding it moved
// 0.85 and 1.2 mm in 10 s and turned 0.3° and 0.5°.
TEST(MjcfStack, TenBoxesStandStillForTenSeconds) {
    for (const std::string solref : {"", R"(solref="-40000 -400")"}) {
        SCOPED_TRACE(solref);
        rararerud_hl::testing::CompiledWorld w = with_contacts(ten_box_stack(solref));
        w.step(1000);
        const auto& p = w.dofs().pos;
        const std::size_t top = 7 * 9;
        const Eigen::Vector3f start(p[top], p[top + 1], p[top + 2]);
        const Eigen::Quaternionf turned_from(p[top + 3], p[top + 4], p[top + 5], p[top + 6]);
        float turn = 0.0F;
        for (int step = 0; step < 5000; ++step) {
            w.step();
            turn = std::max(turn, turned_from.angularDistance(Eigen::Quaternionf(p[top + 3], p[top + 4], p[top + 5], p[top + 6])));
        }
        EXPECT_LT((Eigen::Vector3f(p[top], p[top + 1], p[top + 2]) - start).norm(), 1e-5F);
        EXPECT_LT(turn, 1e-5F);
    }
}

}  // namespace
