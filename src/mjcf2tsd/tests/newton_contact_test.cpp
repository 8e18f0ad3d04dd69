// A box on an MJCF plane under Newton at the tolerances a file gives by
// default (1e-8, read as 1e-4) and at 1e-6 (1e-3): at rest it holds still,
// and slid it stops where Coulomb friction stops it and stays there.

#include "contact_support.hpp"
#include "support.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <ostream>
#include <string>

namespace {

using namespace mjcf2tsd::testing;
using SolverBackend = rararerud_hl::testing::CompiledWorld::SolverBackend;

constexpr float kMu = 0.5F;
constexpr float kG = 9.81F;
constexpr float kDt = 0.002F;

struct NewtonCase {
    const char* name;
    SolverBackend backend;
    /// The file's `tolerance`, "" for its default.
    const char* tolerance;
};

void PrintTo(const NewtonCase& c, std::ostream* os) { *os << c.name; }

/// A 1 kg box of 0.2 m sides on a plane of friction `kMu`, settled for 1 s.
struct BoxOnPlane {
    rararerud_hl::testing::CompiledWorld world;
    std::uint64_t box;

    explicit BoxOnPlane(const NewtonCase& c)
        : world(with_contacts(compile(fmt::format(
                                  R"(<mujoco><option timestep="{}" {}/><custom><text name="solver_type" data="newton"/></custom>
                <worldbody><geom type="plane" size="5 5 0.1" friction="{}"/>
                <body name="box" pos="0 0 0.1"><freejoint/><geom type="box" size="0.1 0.1 0.1" mass="1" friction="{}"/></body>
                </worldbody></mujoco>)",
                                  kDt, *c.tolerance ? fmt::format(R"(tolerance="{}")", c.tolerance) : "", kMu, kMu)),
                              c.backend)),
          box(world.low_link("box")) {
        world.step(500);
    }
};

/// The distance a box slid from `v0` travels under semi-implicit Euler
/// steps of `kDt` with friction `kMu`.
float discrete_stop(float v0) {
    double v = v0;
    double x = 0.0;
    while (v > 0.0) {
        v = std::max(v - double(kMu) * kG * kDt, 0.0);
        x += v * kDt;
    }
    return static_cast<float>(x);
}

struct MjcfNewtonBox : ::testing::TestWithParam<NewtonCase> {};

// Each solve stopped at the first Newton step within the tolerance without
// taking it: the box kept moving at up to 0.34 mm/s (1e-4) and 4 mm/s (1e-3).
TEST_P(MjcfNewtonBox, AtRestHoldsStill) {
    BoxOnPlane scene(GetParam());
    float fastest = 0.0F;
    for (int step = 0; step < 4500; ++step) {
        scene.world.step();
        fastest = std::max(fastest, scene.world.velocity(scene.box).norm());
    }
    EXPECT_LT(fastest, 1e-5F);
}

// The cone parted the sliding box from the plane at friction times its slip:
// slid at 1 and 2 m/s it hopped along, stopped 1.0 and 2.7 mm beyond the
// closed form and slid back 0.74 and 1.77 mm.
TEST_P(MjcfNewtonBox, SlidStopsWhereFrictionStopsItAndStays) {
    for (const float v0 : {1.0F, 2.0F}) {
        SCOPED_TRACE(v0);
        BoxOnPlane scene(GetParam());
        const float x0 = scene.world.position(scene.box).x();
        scene.world.set_velocity(scene.box, {v0, 0.0F, 0.0F});
        float peak = 0.0F;
        for (int step = 0; step < 1500; ++step) {
            scene.world.step();
            peak = std::max(peak, scene.world.position(scene.box).x() - x0);
        }
        const float end = scene.world.position(scene.box).x() - x0;
        EXPECT_NEAR(peak, discrete_stop(v0), 0.01F * discrete_stop(v0));
        EXPECT_LT(peak - end, 0.05e-3F);
    }
}

INSTANTIATE_TEST_SUITE_P(Tolerances, MjcfNewtonBox,
                         ::testing::Values(NewtonCase{"dense_default", SolverBackend::Dense, ""},
                                           NewtonCase{"sparse_default", SolverBackend::Sparse, ""},
                                           NewtonCase{"dense_1e_3", SolverBackend::Dense, "1e-6"},
                                           NewtonCase{"sparse_1e_3", SolverBackend::Sparse, "1e-6"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
