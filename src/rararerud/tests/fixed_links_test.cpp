// A link fixed to another is judged only as part of the body they make:
// robots as published carry near-massless roots and sensor frames whose own
// tensors are tiny or slightly unphysical, on bodies that are sound.

#include "support.hpp"

#include <rararerud/loader.hpp>

#include <rararerud_core/model/link.hpp>
#include <rararerud_hl/model/apparent.hpp>

#include <vorrik_utils/path.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>

namespace rararerud::loader {
namespace {

using testing::error_of;
using testing::ScratchDirectory;
namespace fs = std::filesystem;

/// An inertia tensor as a URDF writes it.
struct Tensor {
    float mass;
    float ixx, iyy, izz, ixy = 0.0f;
};

std::string inertial(const Tensor& t) {
    return fmt::format(R"(<inertial><mass value="{}"/>)"
                       R"(<inertia ixx="{}" iyy="{}" izz="{}" ixy="{}" ixz="0" iyz="0"/></inertial>)",
                       t.mass, t.ixx, t.iyy, t.izz, t.ixy);
}

struct Case {
    const char* what;
    Tensor odd;
    /// The failure of the same tensor on a moving link.
    const char* refused;
};

// Seen on published quadrupeds and humanoids: a 1e-6 kg root with moments
// [3e-6, 0, ~0]; a sensor mount whose largest moment is ten times the sum of
// the other two; an antenna with an eigenvalue of -3.5e-8.
const Case kCases[] = {
    {"near-massless root", {1e-6f, 3e-6f, 0.0f, 1e-12f}, "principal moments must satisfy triangle inequalities"},
    {"sensor breaking the triangle rule", {0.05f, 0.001f, 0.001f, 0.02f},
     "principal moments must satisfy triangle inequalities"},
    {"negative eigenvalue", {1e-6f, 1e-7f, 1e-7f, 2e-7f, 1.35e-7f}, "non-positive principal inertia"},
};

constexpr Tensor kHeavy{61.0f, 1.5f, 2.5f, 3.0f};

/// `odd` as a floating root with `trunk` fixed 0.1 m beside it.
std::string odd_root(const Tensor& odd, const Tensor& trunk = kHeavy) {
    return fmt::format(R"(<robot name="r"><link name="base_link">{}</link><link name="trunk">{}</link>
        <joint name="fix" type="fixed"><parent link="base_link"/><child link="trunk"/><origin xyz="0.1 0 0.05"/></joint>
        </robot>)",
                       inertial(odd), inertial(trunk));
}

/// `odd` fixed 0.1 m above the heavy body, itself hinged to the world.
std::string odd_fixed_child(const Tensor& odd) {
    return fmt::format(R"(<robot name="r"><link name="world"/><link name="trunk">{}</link><link name="sensor">{}</link>
        <joint name="hinge" type="revolute"><parent link="world"/><child link="trunk"/><axis xyz="0 1 0"/>
          <limit lower="-1" upper="1" effort="1" velocity="1"/></joint>
        <joint name="mount" type="fixed"><parent link="trunk"/><child link="sensor"/><origin xyz="0 0 0.1"/></joint>
        </robot>)",
                       inertial(kHeavy), inertial(odd));
}

/// `odd` on a link hinged to the world, carrying nothing.
std::string odd_moving(const Tensor& odd) {
    return fmt::format(R"(<robot name="r"><link name="world"/><link name="sensor">{}</link>
        <joint name="hinge" type="revolute"><parent link="world"/><child link="sensor"/><axis xyz="0 1 0"/>
          <limit lower="-1" upper="1" effort="1" velocity="1"/></joint></robot>)",
                       inertial(odd));
}

/// The inertia of the low-level link that carries the apparent link `name`.
tarquen_math::spatial::spatial_inertia::RigidBodyInertia carried_by(const rararerud_core::model::Model& model,
                                                                    std::string_view name) {
    const auto& apparent = model.components().get<rararerud_hl::model::apparent::ApparentModel>();
    const auto& map = std::get<rararerud_hl::model::link::LowLinkMap::Link>(
        apparent.link_low_maps.at(apparent.link_names.at(std::string(name))).target);
    return model.components().get<rararerud_core::model::link::LinkInertias>().inertias.at(map.first + map.count - 1);
}

/// The merged body is the heavy body and `odd` summed about the carrying
/// link's origin: the first moment `mass_x`, `mass_z` and the moments with
/// their parallel-axis terms added.
void expect_sum(const tarquen_math::spatial::spatial_inertia::RigidBodyInertia& merged, const Tensor& odd,
                float mass_x, float mass_z, float moment_x_extra, float moment_y_extra, float moment_z_extra) {
    EXPECT_FLOAT_EQ(merged.mass, kHeavy.mass + odd.mass);
    EXPECT_NEAR(merged.first_moment.x(), mass_x, 1e-5f);
    EXPECT_NEAR(merged.first_moment.z(), mass_z, 1e-5f);
    const float tolerance = 1e-5f * kHeavy.izz;
    EXPECT_NEAR(merged.rotational.xx(), kHeavy.ixx + odd.ixx + moment_x_extra, tolerance);
    EXPECT_NEAR(merged.rotational.yy(), kHeavy.iyy + odd.iyy + moment_y_extra, tolerance);
    EXPECT_NEAR(merged.rotational.zz(), kHeavy.izz + odd.izz + moment_z_extra, tolerance);
    EXPECT_NEAR(merged.rotational.xy(), odd.ixy, tolerance);
}

TEST(FixedLinks, AreJudgedOnlyWithTheBodyTheyAreMergedInto) {
    ScratchDirectory dir;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        const fs::path root = dir.write("root.urdf", odd_root(c.odd));
        rararerud_core::model::Model model;
        ASSERT_EQ(error_of([&] { model = SceneLoaderFromFile{root}.try_load(); }), "loaded");
        // The trunk sits at (0.1, 0, 0.05) from the root's origin.
        const float m = kHeavy.mass;
        expect_sum(carried_by(model, "base_link"), c.odd, m * 0.1f, m * 0.05f, m * 0.0025f, m * 0.0125f, m * 0.01f);

        const fs::path child = dir.write("child.urdf", odd_fixed_child(c.odd));
        ASSERT_EQ(error_of([&] { model = SceneLoaderFromFile{child}.try_load(); }), "loaded");
        // The sensor sits 0.1 m above the trunk's origin.
        const float s = c.odd.mass;
        expect_sum(carried_by(model, "trunk"), c.odd, 0.0f, s * 0.1f, s * 0.01f, s * 0.01f, 0.0f);

        const fs::path moving = dir.write("moving.urdf", odd_moving(c.odd));
        EXPECT_THAT(error_of([&] { SceneLoaderFromFile{moving}.try_load(); }),
                    ::testing::StartsWith(fmt::format("{}: Invalid inertia for Link at link index 1 (\"sensor\"): {}",
                                                      vorrik_utils::path::display(moving), c.refused)));
    }
}

TEST(FixedLinks, ABodyUnsoundOnceMergedIsRefusedNamingTheLinkItIsMergedInto) {
    // Two parts with moments about x alone make a body whose x moment far
    // exceeds the sum of the other two.
    ScratchDirectory dir;
    const fs::path file = dir.write("bad.urdf", odd_root({1.0f, 1.0f, 0.0f, 0.0f}, {1.0f, 5.0f, 0.0f, 0.0f}));
    EXPECT_THAT(error_of([&] { SceneLoaderFromFile{file}.try_load(); }),
                ::testing::StartsWith(fmt::format("{}: Invalid inertia for Link at link index 0 (\"base_link\"): with the "
                                                  "links fixed to it, principal moments must satisfy triangle inequalities",
                                                  vorrik_utils::path::display(file))));
}

}  // namespace
}  // namespace rararerud::loader
