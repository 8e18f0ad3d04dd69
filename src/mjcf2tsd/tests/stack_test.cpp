#include "contact_support.hpp"
#include "support.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <numbers>
#include <ostream>
#include <string>

namespace {

using namespace mjcf2tsd::testing;

/// Ten 1 kg boxes of 0.2 × 0.2 × 0.1 m stacked exactly on a plane, friction
/// 0.8, every geom of `solref` (the file's default when empty), stepped by
/// `solver` (the file's default, PGS, when empty).
tsd::World ten_box_stack(const std::string& solref, const std::string& solver) {
    std::string bodies;
    for (int i = 0; i < 10; ++i) {
        bodies += fmt::format(
            R"(<body pos="0 0 {}"><freejoint/><geom type="box" size="0.1 0.1 0.05" mass="1" friction="0.8" {}/></body>)",
            0.05 + 0.1 * i, solref);
    }
    const std::string custom =
        solver.empty() ? "" : fmt::format(R"(<custom><text name="solver_type" data="{}"/></custom>)", solver);
    return compile(fmt::format(R"(<mujoco><option timestep="0.002"/>{}<worldbody>
      <geom type="plane" size="5 5 0.1" friction="0.8" {}/>{}</worldbody></mujoco>)",
                               custom, solref, bodies));
}

/// The top box's sideways movement and its largest turn over 10 s after 2 s of settling.
struct TopBoxMotion {
    float moved = 0.0F;
    float turn = 0.0F;
};

TopBoxMotion top_box_motion(rararerud_hl::testing::CompiledWorld& w) {
    w.step(1000);
    const auto& p = w.dofs().pos;
    const std::size_t top = 7 * 9;
    const Eigen::Vector3f start(p[top], p[top + 1], p[top + 2]);
    const Eigen::Quaternionf turned_from(p[top + 3], p[top + 4], p[top + 5], p[top + 6]);
    TopBoxMotion motion;
    for (int step = 0; step < 5000; ++step) {
        w.step();
        motion.turn =
            std::max(motion.turn, turned_from.angularDistance(Eigen::Quaternionf(p[top + 3], p[top + 4], p[top + 5], p[top + 6])));
    }
    motion.moved = (Eigen::Vector3f(p[top], p[top + 1], p[top + 2]) - start).norm();
    return motion;
}

struct StackCase {
    const char* name;
    /// The file's solver, "" for its default.
    const char* solver;
    /// The most the top box may turn, in radians.
    float turn;
};

void PrintTo(const StackCase& c, std::ostream* os) { *os << c.name; }

struct MjcfStack : ::testing::TestWithParam<StackCase> {};

// A symmetric stack under symmetric forces stays symmetric: nothing pushes
// its top box sideways or turns it. Under Newton, on a ground tilted by
// rounding, it moved 0.85 and 1.2 mm in 10 s and turned 0.3° and 0.5°. Under
// the file's PGS, while the narrow phase dropped corners of the boxes' shared
// faces it moved 1.0 and 0.26 mm and turned 0.29°; while the sweeps stopped
// as soon as one changed every impulse by less than its row's tolerance, 120
// and 25 µm, turning 0.03° and 0.007°.
TEST_P(MjcfStack, TenBoxesStandStillForTenSeconds) {
    for (const std::string solref : {"", R"(solref="-40000 -400")"}) {
        SCOPED_TRACE(solref);
        rararerud_hl::testing::CompiledWorld w = with_contacts(ten_box_stack(solref, GetParam().solver));
        const TopBoxMotion motion = top_box_motion(w);
        EXPECT_LT(motion.moved, 1e-5F);
        EXPECT_LT(motion.turn, GetParam().turn);
    }
}

INSTANTIATE_TEST_SUITE_P(Solvers, MjcfStack,
                         ::testing::Values(StackCase{"Newton", "newton", 1e-5F},
                                           StackCase{"DefaultSolver", "", 0.005F * std::numbers::pi_v<float> / 180.0F}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
