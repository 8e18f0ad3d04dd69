#include "contact_support.hpp"
#include "road_support.hpp"

#include <rararerud_core/model/link.hpp>

#include <fmt/format.h>

#include <cmath>
#include <numbers>

namespace {

using namespace mjcf2tsd::testing;

/// A box of half side 0.1 and friction 0.5 resting flat on a height field
/// that rises along x with slope `slope` (two samples per row, 0 then 1).
std::string box_on_slope(float slope) {
    const float half_x = 2.0F;
    const float height = slope * 2.0F * half_x;
    const float theta = std::atan(slope);
    // The box sits on the surface above x = 0, turned with it.
    const float lift = 0.1F + 0.002F;
    const float x = -std::sin(theta) * lift;
    const float z = height / 2.0F + std::cos(theta) * lift;
    // Friction model 1: the Coulomb cone, whose sliding limit is exactly μ·N.
    return fmt::format(R"(<mujoco><option timestep="0.001"/><custom><text name="friction_model" data="1"/></custom><asset>
      <hfield name="ramp" nrow="2" ncol="2" elevation="0 1 0 1" size="{} 2 {} 0.5"/></asset><worldbody>
      <geom type="hfield" hfield="ramp" friction="0.5"/>
      <body name="box" pos="{} 0 {}" euler="0 {} 0"><freejoint/><geom type="box" size="0.1 0.1 0.1" friction="0.5"/></body>
      </worldbody></mujoco>)",
                       half_x, height, x, z, -theta * 180.0F / std::numbers::pi_v<float>);
}

/// How far the box moves down the slope in `seconds` from rest.
float slide(float slope, float seconds) {
    auto w = simulate(box_on_slope(slope));
    const float theta = std::atan(slope);
    const Eigen::Vector3f down(-std::cos(theta), 0.0F, -std::sin(theta));
    const Eigen::Vector3f start(w.dofs().pos[0], w.dofs().pos[1], w.dofs().pos[2]);
    w.step(static_cast<int>(std::lround(seconds / 0.001F)));
    return (Eigen::Vector3f(w.dofs().pos[0], w.dofs().pos[1], w.dofs().pos[2]) - start).dot(down);
}

// Friction 0.5 holds up to a slope of 0.5: at 0.3 the box stays, at 0.8
// it slides at g·(sin θ − μ·cos θ).
TEST(MjcfHeightField, ABoxStaysBelowTheFrictionAngleAndSlidesAboveIt) {
    EXPECT_LT(std::fabs(slide(0.3F, 1.0F)), 1e-3F);
    const float theta = std::atan(0.8F);
    const float a = 9.81F * (std::sin(theta) - 0.5F * std::cos(theta));
    EXPECT_NEAR(slide(0.8F, 1.0F) / (0.5F * a), 1.0F, 0.02F);
}

// At rest the box's centre stays half a side above the surface: the soft
// contact's rest penetration is about g·(1 − d)/(d·k) with k = 2500 s⁻²
// and d ≥ 0.9, under 0.5 mm, so 1 mm bounds it; the box's tilt stays put.
TEST(MjcfHeightField, ABoxAtRestOnASlopeNeitherLiftsNorTips) {
    const float slope = 0.3F;
    const float theta = std::atan(slope);
    auto w = simulate(box_on_slope(slope));
    const Eigen::Vector3f up(-std::sin(theta), 0.0F, std::cos(theta));
    const Eigen::Vector3f on_surface(0.0F, 0.0F, slope * 2.0F);
    const std::vector<float> start = w.dofs().pos;
    w.step(2000);
    const Eigen::Vector3f centre(w.dofs().pos[0], w.dofs().pos[1], w.dofs().pos[2]);
    EXPECT_NEAR((centre - on_surface).dot(up), 0.1F, 1e-3F);
    for (int k = 3; k < 7; ++k) EXPECT_NEAR(w.dofs().pos[k], start[k], 1e-3F);
}

std::string cube_on_floor(std::string_view geom) {
    return fmt::format(R"(<mujoco><compiler meshdir="meshes"/><option timestep="0.001"/><asset><mesh file="cube.obj"/></asset>
      <worldbody><geom type="plane" size="0 0 1"/>
      <body name="cube" pos="0 0 0.102"><freejoint/>{}</body></worldbody></mujoco>)",
                       geom);
}

// Density 1000 over a cube of side 0.2: 8 kg, moments m·s²/6 about the
// centre, the same from the mesh file as from the primitive.
TEST(MjcfMesh, AMeshCubeFromAFileWeighsRestsAndTurnsLikeTheSameBox) {
    auto mesh = simulate(cube_on_floor(R"(<geom type="mesh" mesh="cube"/>)"));
    auto box = simulate(cube_on_floor(R"(<geom type="box" size="0.1 0.1 0.1"/>)"));
    const float mass = 8.0F;
    const float moment = mass * 0.04F / 6.0F;
    for (auto* w : {&mesh, &box}) {
        const auto& inertias = w->model.components().get<rararerud_core::model::link::LinkInertias>().inertias;
        const auto& own = inertias.at(w->low_link("cube"));
        EXPECT_NEAR(own.mass / mass, 1.0F, 0.005F);
        const Eigen::Matrix3f rotational = own.rotational.to_matrix();
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(rotational(k, k) / moment, 1.0F, 0.005F);
        w->step(1500);
        EXPECT_NEAR(total_contact_force(*w).z() / (mass * 9.81F), 1.0F, 0.005F);
    }
}

}  // namespace
