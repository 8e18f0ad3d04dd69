// The compiled robot carries the masses its file describes: the compiler's
// mass settings, massless bodies and mesh reference frames, checked on the
// compiled model against closed forms.

#include "contact_support.hpp"
#include "road_support.hpp"

#include <rararerud_broadphase/impls/model.hpp>
#include <rararerud_hl/model/link.hpp>
#include <rararerud_raycast/raycast_low/context.hpp>

#include <gmock/gmock.h>

#include <numbers>
#include <string>

namespace {

using namespace mjcf2tsd::testing;
using rararerud_hl::testing::CompiledWorld;
using tarquen_math::spatial::spatial_inertia::RigidBodyInertia;

// About 4.189 kg: the size-0.1 geoms below give neither type nor density, so MJCF's defaults of a
// sphere at 1000 kg/m³ apply to them.
constexpr float kSphere = 1000.0F * 4.0F / 3.0F * std::numbers::pi_v<float> * 0.001F;  // r = 0.1, density 1000

CompiledWorld compiled(std::string_view xml) { return with_contacts(compile(xml)); }

// Goes from name to link index to inertia. The reference points into the components of `w`, so a
// caller that passes a temporary world must read or copy the result within the same full
// expression, as the tests below do.
const RigidBodyInertia& link_inertia(const CompiledWorld& w, const std::string& name) {
    const auto& model = w.model.components().get<rararerud_hl::model::apparent::ApparentModel>();
    return w.model.components().get<rararerud_hl::model::link::ApparentLinkInertias>().inertias.at(model.link_names.at(name));
}

// Hinged bodies beside each other under the given compiler element.
std::string hinged(std::string_view compiler, std::string_view bodies) {
    // The compiler element goes in front of the worldbody; an empty string leaves it out, which
    // gives the model under default settings.
    return "<mujoco>" + std::string(compiler) + "<worldbody>" + std::string(bodies) + "</worldbody></mujoco>";
}

// Each body gets its mass another way: a from the default density, b from its own density, c from
// an explicit inertial. A setting that reached only one of these sources would leave a wrong mass
// in the others.
constexpr std::string_view kThreeBodies =
    R"(<body name="a"><joint/><geom size="0.1"/></body>
       <body name="b" pos="1 0 0"><joint/><geom type="box" size="0.1 0.2 0.3" density="500"/></body>
       <body name="c" pos="2 0 0"><joint/><inertial pos="0 0 0" mass="2" diaginertia="0.1 0.2 0.3"/></body>)";

TEST(MjcfMasses, SetTotalMassScalesEveryBodysMassAndInertia) {
    // The box's size gives half lengths, so its sides are 0.2, 0.4 and 0.6 m: 0.048 m³ at 500
    // kg/m³ is 24 kg.
    const float box = 500.0F * 0.2F * 0.4F * 0.6F;
    const CompiledWorld plain = compiled(hinged("", kThreeBodies));
    EXPECT_NEAR(link_inertia(plain, "a").mass, kSphere, 1e-4F);
    EXPECT_NEAR(link_inertia(plain, "b").mass, box, 1e-4F);
    EXPECT_NEAR(link_inertia(plain, "c").mass, 2.0F, 1e-6F);

    const CompiledWorld scaled = compiled(hinged(R"(<compiler settotalmass="14"/>)", kThreeBodies));
    // The unscaled total is 4.189 + 24 + 2 = 30.189 kg, so k is about 0.464 and the bodies come to
    // 1.943, 11.130 and 0.928 kg, which add up to 14.
    const float k = 14.0F / (kSphere + box + 2.0F);
    EXPECT_NEAR(link_inertia(scaled, "a").mass, k * kSphere, 1e-4F);
    EXPECT_NEAR(link_inertia(scaled, "b").mass, k * box, 1e-4F);
    EXPECT_NEAR(link_inertia(scaled, "c").mass, k * 2.0F, 1e-5F);
    // The box about its centre: m (b² + c²) / 12 with full side lengths.
    const auto b = link_inertia(scaled, "b").rotational.to_matrix();
    // About x the y and z sides count: 24 · (0.16 + 0.36) / 12 = 1.04 before scaling, 0.482 after.
    // About z it is 0.4 before and 0.186 after. The three sides differ, so swapped axes would
    // show.
    EXPECT_NEAR(b(0, 0), k * box * (0.4F * 0.4F + 0.6F * 0.6F) / 12.0F, 1e-4F);
    EXPECT_NEAR(b(2, 2), k * box * (0.2F * 0.2F + 0.4F * 0.4F) / 12.0F, 1e-4F);
    const auto c = link_inertia(scaled, "c").rotational.to_matrix();
    // An explicit inertia takes the same factor as the mass, because scaling a body's density
    // leaves its shape, and so its inertia per kilogram, unchanged.
    EXPECT_TRUE(c.diagonal().isApprox(k * Eigen::Vector3f(0.1F, 0.2F, 0.3F), 1e-5F)) << c.diagonal().transpose();
}

TEST(MjcfMasses, InertiaFromGeomChoosesTheSource) {
    // The inertial says 2 kg and the sphere weighs 4.189 kg, so the mass alone tells which source
    // was used.
    constexpr std::string_view kBoth =
        R"(<body name="b"><joint/><inertial pos="0 0 0" mass="2" diaginertia="0.1 0.1 0.1"/><geom size="0.1"/></body>)";
    struct Row {
        std::string compiler;
        float mass;
    };
    // Leaving the attribute out, "auto" and "false" all keep the inertial when the body has one;
    // "true" overrides it with the geom.
    const std::vector<Row> rows = {
        {"", 2.0F},
        {R"(<compiler inertiafromgeom="auto"/>)", 2.0F},
        {R"(<compiler inertiafromgeom="false"/>)", 2.0F},
        {R"(<compiler inertiafromgeom="true"/>)", kSphere},
    };
    for (const Row& row : rows) EXPECT_NEAR(link_inertia(compiled(hinged(row.compiler, kBoth)), "b").mass, row.mass, 1e-4F) << row.compiler;
    // Without an inertial and with geoms left out only the bounds give a mass.
    const CompiledWorld bounded = compiled(hinged(R"(<compiler inertiafromgeom="false" boundmass="0.5" boundinertia="0.01"/>)",
                                                  R"(<body name="g"><joint/><geom size="0.1"/></body>)"));
    // The comparison is exact because the bound itself becomes the mass; anything added from the
    // 4.189 kg sphere would show.
    EXPECT_EQ(link_inertia(bounded, "g").mass, 0.5F);
    EXPECT_TRUE(link_inertia(bounded, "g").rotational.to_matrix().isApprox(0.01F * Eigen::Matrix3f::Identity()));
}

TEST(MjcfMasses, OnlyGeomsInTheGroupRangeWeigh) {
    // The sphere is in group 0 by default and sits at the origin, the box in group 3 at x = 1 with
    // sides of 0.2 m, so 8 kg. Mass and first moment together show which of them was counted.
    constexpr std::string_view kTwoGeoms =
        R"(<body name="b"><joint/><geom size="0.1"/><geom type="box" size="0.1 0.1 0.1" pos="1 0 0" group="3"/></body>)";
    const RigidBodyInertia all = link_inertia(compiled(hinged("", kTwoGeoms)), "b");
    EXPECT_NEAR(all.mass, kSphere + 8.0F, 1e-4F);
    // The first moment is mass times centre of mass: 4.189 · 0 + 8 · 1 = 8, whether or not the
    // sphere is there, which is why the mass is checked as well.
    EXPECT_NEAR(all.first_moment.x(), 8.0F, 1e-4F);
    const RigidBodyInertia low = link_inertia(compiled(hinged(R"(<compiler inertiagrouprange="0 2"/>)", kTwoGeoms)), "b");
    EXPECT_NEAR(low.mass, kSphere, 1e-4F);
    EXPECT_NEAR(low.first_moment.norm(), 0.0F, 1e-6F);
    // Group 3 is the lower end of this range, so the box weighs only if the range includes its
    // ends.
    const RigidBodyInertia high = link_inertia(compiled(hinged(R"(<compiler inertiagrouprange="3 5"/>)", kTwoGeoms)), "b");
    EXPECT_NEAR(high.mass, 8.0F, 1e-4F);
    EXPECT_NEAR(high.center_of_mass().x(), 1.0F, 1e-6F);
}

TEST(MjcfMasses, BoundsRaiseOnlyWhatLiesBelowThem) {
    // The light body lies below the mass bound and below the inertia bound in its first moment
    // alone; the heavy one lies above both bounds everywhere.
    const CompiledWorld w = compiled(hinged(R"(<compiler boundmass="0.1" boundinertia="0.01"/>)",
                                            R"(<body name="light"><joint/><inertial pos="0 0 0" mass="0.001" diaginertia="1e-6 0.3 0.3"/></body>
                                               <body name="heavy" pos="1 0 0"><joint/><inertial pos="0 0 0" mass="5" diaginertia="0.02 0.03 0.04"/></body>)"));
    EXPECT_EQ(link_inertia(w, "light").mass, 0.1F);
    // Each principal moment is bounded by itself: 1e-6 rises to 0.01 while the two of 0.3 stay.
    EXPECT_TRUE(link_inertia(w, "light").rotational.to_matrix().diagonal().isApprox(Eigen::Vector3f(0.01F, 0.3F, 0.3F)));
    EXPECT_EQ(link_inertia(w, "heavy").mass, 5.0F);
    EXPECT_TRUE(link_inertia(w, "heavy").rotational.to_matrix().diagonal().isApprox(Eigen::Vector3f(0.02F, 0.03F, 0.04F)));
}

TEST(MjcfMasses, AMasslessBodyFixedToAMassiveOneFallsWithIt) {
    CompiledWorld w = compiled(R"(<mujoco><worldbody><body name="base" pos="0 0 1"><freejoint/><geom size="0.1"/>
      <body name="tip" pos="0 0 0.3"><inertial pos="0 0 0" mass="0" diaginertia="0 0 0"/></body></body>
      </worldbody></mujoco>)");
    w.step(250);
    const float t = 250 * 0.002F;
    // In 0.5 s the base falls 1.226 m. The 0.5 % tolerance, about 6 mm, leaves room for the time
    // stepping: semi-implicit Euler over n steps falls 1 + 1/n times the closed form, 0.4 % too
    // far for n = 250.
    EXPECT_NEAR(1.0F - w.dofs().pos.at(2), 0.5F * 9.81F * t * t, 0.005F * 0.5F * 9.81F * t * t);
}

// A box mesh whose points span x 0.2..0.6, y -0.05..0.05, z -0.1..0.1, read
// relative to refpos (0.1, 0, 0) along axes turned 90° about z: in its
// geometry it spans x -0.05..0.05, y -0.5..-0.1, z -0.1..0.1.
constexpr std::string_view kTurnedMesh = R"(<mujoco><option gravity="0 0 0"/><asset>
      <mesh name="m" refpos="0.1 0 0" refquat="0.7071068 0 0 0.7071068"
        vertex="0.2 -0.05 -0.1  0.6 -0.05 -0.1  0.2 0.05 -0.1  0.6 0.05 -0.1
                0.2 -0.05 0.1  0.6 -0.05 0.1  0.2 0.05 0.1  0.6 0.05 0.1"
        face="0 2 1  1 2 3  4 5 6  5 7 6  0 1 4  1 5 4  2 6 3  3 6 7  0 4 2  2 4 6  1 3 5  3 7 5"/></asset>
      <worldbody><body name="b"><joint/><geom type="mesh" mesh="m"/></body></worldbody></mujoco>)";

TEST(MjcfMeshFrames, RefposAndRefquatPlaceTheMassInTheGeometry) {
    // The temporary world is gone after this statement, so the inertia is copied, not bound by
    // reference.
    const RigidBodyInertia inertia = link_inertia(simulate(kTurnedMesh), "b");
    const float m = 1000.0F * 0.4F * 0.1F * 0.2F;
    EXPECT_NEAR(inertia.mass, m, 1e-3F);
    // The box's centre is at x = 0.4 in the file; taking off refpos leaves 0.3 along x, and seen
    // from axes turned +90° about z that is -0.3 along y.
    EXPECT_TRUE(inertia.center_of_mass().isApprox(Eigen::Vector3f(0, -0.3F, 0), 1e-4F)) << inertia.center_of_mass().transpose();
    // About the link origin: the box's own moments (long side along y) plus m·0.3² off the y axis.
    const Eigen::Vector3f moments = inertia.rotational.to_matrix().diagonal();
    // With m = 8 kg this is (0.853, 0.033, 0.833). The offset lies along y, so the parallel-axis
    // term 8 · 0.09 = 0.72 enters the x and z moments only.
    const Eigen::Vector3f expected(m * (0.4F * 0.4F + 0.2F * 0.2F) / 12.0F + m * 0.09F, m * (0.1F * 0.1F + 0.2F * 0.2F) / 12.0F,
                                   m * (0.1F * 0.1F + 0.4F * 0.4F) / 12.0F + m * 0.09F);
    EXPECT_TRUE(moments.isApprox(expected, 1e-3F)) << moments.transpose();
}

TEST(MjcfMeshFrames, RefposAndRefquatPlaceTheCollider) {
    CompiledWorld w = simulate(kTurnedMesh);
    // The flag is set before the step and the rays are cast after it. With gravity off and the
    // hinge at rest, the step leaves the box where the model put it.
    w.model.components_mut().get_mut<rararerud_broadphase::impls::model::BroadPhaseModel>().report_flags.workspace = true;
    w.step();
    auto distance = [&](const Eigen::Vector3f& origin, const Eigen::Vector3f& direction) -> std::optional<float> {
        const auto hit = rararerud_raycast::raycast_low::RaycastContext(w.model, w.world.state)
                             .cast_closest({{origin, direction}, 20.0F});
        if (!hit) return std::nullopt;
        return hit->distance;
    };
    // A miss becomes -1, which fails the comparison with a readable value. Coming down from y = 5
    // the ray meets the face at -0.1 after 5.1 m, and from y = -5 it meets the one at -0.5 after
    // 4.5 m.
    EXPECT_NEAR(distance({0, 5, 0}, -Eigen::Vector3f::UnitY()).value_or(-1), 5.1F, 1e-4F);
    EXPECT_NEAR(distance({0, -5, 0}, Eigen::Vector3f::UnitY()).value_or(-1), 4.5F, 1e-4F);
    // These two rays run through y = -0.3, the middle of the box, and meet its faces at x = 0.05
    // and z = 0.1.
    EXPECT_NEAR(distance({5, -0.3F, 0}, -Eigen::Vector3f::UnitX()).value_or(-1), 4.95F, 1e-4F);
    EXPECT_NEAR(distance({0, -0.3F, 5}, -Eigen::Vector3f::UnitZ()).value_or(-1), 4.9F, 1e-4F);
    // Turning the mesh by refquat instead of by its inverse would put the box at y = +0.3, so this
    // ray has to miss.
    EXPECT_FALSE(distance({5, 0.3F, 0}, -Eigen::Vector3f::UnitX()));
}

}  // namespace
