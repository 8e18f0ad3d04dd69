/*
 * Compiles short MJCF documents and compares the resulting world with worked values: options,
 * rotations, joint units and limits, geom shapes, inertials, free joints and frames. Small lambdas
 * wrap an attribute string in the least document that can hold it and return one part of the
 * compiled world, mostly through first_link(), so a check reads as attributes in and value out.
 * Refusals are matched by message, and two tests look at log output or at the kind of error
 * instead.
 */
#include "support.hpp"

#include <vorrik_log/testing/log_capture.hpp>

#include <mjcf2tsd/body.hpp>

#include <gmock/gmock.h>

#include <cmath>
#include <limits>

namespace {

using namespace mjcf2tsd::testing;
using ::testing::HasSubstr;
namespace mb = tsd::multibody;

// The reference points into `world`, so it must not outlive it. The lambdas below call this on a
// temporary world, which works because they return a copy of the member before the statement ends.
// An empty world makes at(0) throw.
const mb::Link& first_link(const tsd::World& world) { return world.hierarchy.bodies.at(0).link; }

TEST(MjcfCompile, AWorldBodyAloneGivesTheDefaults) {
    const tsd::World world = compile("<mujoco><worldbody/></mujoco>");
    EXPECT_EQ(world.name, "Mujoco Model");
    const auto& o = world.simulate_option;
    EXPECT_FLOAT_EQ(o.timestep, 0.002F);
    EXPECT_EQ(o.gravity, (std::array{0.0F, 0.0F, -9.81F}));
    EXPECT_EQ(o.constraint_solver_iterations, 100u);
    EXPECT_FLOAT_EQ(o.constraint_solver_tolerance, 1e-4F);
    EXPECT_EQ(o.friction_model, 2u);
    EXPECT_EQ(o.solver_type, tsd::physics::SolverType::PGS);
    EXPECT_TRUE(o.safty_damping_clamp);
    EXPECT_FALSE(o.disable_contacts || o.disable_gravity || o.disable_damping || o.disable_limit);
    EXPECT_FALSE(o.override_contact_force || o.override_friction || o.override_contact_margin);
    EXPECT_EQ(world.statistic, tsd::others::SceneStatistic{});
    EXPECT_TRUE(world.keyframes.empty());
    EXPECT_EQ(world.compile_options.shape_fit, tsd::others::ShapeFit::InertiaBox);
    EXPECT_FALSE(world.source_path);
}

TEST(MjcfCompile, OptionsStatisticAndOverrides) {
    // The two option elements are merged: the later timestep, 0.005, wins, while the tolerance and
    // the flags of the first one survive because the second does not mention them.
    const tsd::World world = compile(R"(<mujoco><compiler fitaabb="true"/>
      <option timestep="0.01" tolerance="1e-10"><flag override="enable" refsafe="disable" gravity="disable"/></option>
      <option timestep="0.005" o_solref="-100 -10"/><statistic extent="2"/><worldbody/></mujoco>)");
    const auto& o = world.simulate_option;
    EXPECT_FLOAT_EQ(o.timestep, 0.005F);
    // The tolerance is not passed on unchanged: 1e-10 in the XML comes out as 1e-5.
    EXPECT_FLOAT_EQ(o.constraint_solver_tolerance, 1e-5F);
    EXPECT_FALSE(o.safty_damping_clamp);
    EXPECT_TRUE(o.disable_gravity);
    // The optional has to be checked before it is dereferenced on the next line.
    ASSERT_TRUE(o.override_contact_force);
    const auto& model = std::get<tsd::physics::ForceOverride::Impedance>(o.override_contact_force->value);
    // Negative solref numbers give stiffness and damping directly, with the sign dropped: -100 and
    // -10 become 100 and 10.
    EXPECT_EQ(model.spring, (tsd::force::StiffnessDamping{100.0F, 10.0F}));
    EXPECT_FALSE(model.impedance);
    // No margin is written in the document; enabling the override is enough to set it to 0.
    EXPECT_EQ(o.override_contact_margin, 0.0F);
    // A single extent is spread over all three axes, while the centre, which is not given, stays
    // empty.
    EXPECT_EQ(world.statistic.extent, (std::array{2.0F, 2.0F, 2.0F}));
    EXPECT_FALSE(world.statistic.center);
    EXPECT_EQ(world.compile_options.shape_fit, tsd::others::ShapeFit::Aabb);

    const auto spring = compile(R"(<mujoco><option o_solref="0.02 1"><flag override="enable"/></option></mujoco>)")
                            .simulate_option.override_contact_force;
    // Positive solref numbers are a time constant and a damping ratio. With 0.02 and 1 the
    // stiffness is 1 / (0.02 x 0.02 x 1) = 2500 and the damping is 2 / 0.02 = 100.
    EXPECT_EQ(std::get<tsd::physics::ForceOverride::Impedance>(spring->value).spring,
              (tsd::force::StiffnessDamping{2500.0F, 100.0F}));
}

TEST(MjcfCompile, OrientationExamples) {
    const auto rotation = [](std::string_view attrs) {
        return first_link(compile(body("<body " + std::string(attrs) + "/>"))).local_rotation.coeffs();
    };
    // Angles are degrees by default, and coeffs() puts w last. A turn of 90 about x gives sin 45
    // for x and cos 45 for w, both 0.7071068.
    EXPECT_TRUE(rotation(R"(euler="90 0 0")").isApprox(Eigen::Vector4f(0.7071068F, 0, 0, 0.7071068F), 1e-6F));
    // A half turn about x. The tiny w is what the float cosine of a quarter turn gives instead of
    // 0, and the exact comparison pins it.
    EXPECT_EQ(rotation(R"(zaxis="0 0 -1")"), Eigen::Vector4f(1, 0, 0, -4.371139e-8F));
    EXPECT_EQ(rotation(R"(quat="2 0 0 0")"), Eigen::Vector4f(0, 0, 0, 1));
    EXPECT_EQ(rotation(R"(quat="0 1 0 0")"), Eigen::Vector4f(1, 0, 0, 0));
    // The second axis, (1, 1, 0), is not perpendicular to the first. Its part along x is removed,
    // which leaves (0, 1, 0) and so no rotation at all.
    EXPECT_EQ(rotation(R"(xyaxes="1 0 0 1 1 0")"), Eigen::Vector4f(0, 0, 0, 1));
    // Lower-case axes turn about the moved frame, upper-case about the fixed one.
    const auto sequenced = [](std::string_view sequence) {
        const std::string xml = "<mujoco><compiler eulerseq=\"" + std::string(sequence) +
                                "\"/><worldbody><body euler=\"30 40 50\"/></worldbody></mujoco>";
        return first_link(compile(xml)).local_rotation.coeffs();
    };
    // The sequence is Rz(30) Ry(40) Rx(50). XYZ on the next line is Rz(50) Ry(40) Rx(30), the same
    // product with the outer angles exchanged, so only the x and z parts of the result trade
    // places.
    EXPECT_TRUE(sequenced("zyx").isApprox(Eigen::Vector4f(0.303372F, 0.402198F, 0.080805F, 0.860042F), 1e-5F));
    EXPECT_TRUE(sequenced("XYZ").isApprox(Eigen::Vector4f(0.080805F, 0.402198F, 0.303372F, 0.860042F), 1e-5F));
    // Mixed case puts each new turn on a different side. The x turn of 30 comes first, the fixed y
    // turn of 40 goes to its left and the moving z turn of 50 to its right: Ry(40) Rx(30) Rz(50).
    EXPECT_TRUE(sequenced("xYz").isApprox(Eigen::Vector4f(0.360042F, 0.196628F, 0.303372F, 0.860042F), 1e-5F));
    EXPECT_TRUE(sequenced("xyx").isApprox(Eigen::Vector4f(0.604023F, 0.336824F, -0.059391F, 0.719846F), 1e-5F));
    EXPECT_THAT(failure(body(R"(<body quat="0 0 0 0"/>)")), HasSubstr("zero-length quat"));
    EXPECT_THAT(failure(body(R"(<body name="b" axisangle="0 0 0 1"/>)")), HasSubstr("body Some(\"b\") has a zero-length axisangle"));
}

TEST(MjcfCompile, JointUnitsLimitsAndAxis) {
    // Adds no type of its own, so the joint is a hinge unless the attributes say slide or ball, as
    // some rows do.
    const auto hinge = [](std::string_view compiler, std::string_view attrs) {
        const std::string xml = "<mujoco>" + std::string(compiler) + "<worldbody><body><joint " + std::string(attrs) +
                                "/></body></worldbody></mujoco>";
        return first_link(compile(xml)).joints.at(0);
    };
    constexpr float kInf = std::numeric_limits<float>::infinity();
    // A range alone is enough to limit the joint, since autolimits is on by default. With it off,
    // the next check finds the same range ignored and both limits infinite.
    EXPECT_EQ(hinge("", R"(range="-90 90")").pos_limit, (tsd::physics::Range{-1.5707964F, 1.5707964F}));
    EXPECT_EQ(hinge(R"(<compiler autolimits="false"/>)", R"(range="-90 90")").pos_limit, (tsd::physics::Range{-kInf, kInf}));
    // The ref of 0.5 does not shift the limits; they stay -1 and 1 as written.
    EXPECT_EQ(hinge(R"(<compiler angle="radian"/>)", R"(range="-1 1" ref="0.5")").pos_limit, (tsd::physics::Range{-1, 1}));
    // A slide's range is a length, so it is not converted from degrees, while the ball joint below
    // has its 45 turned into 0.785 radians.
    EXPECT_EQ(hinge("", R"(type="slide" range="-90 90")").pos_limit, (tsd::physics::Range{-90, 90}));
    EXPECT_EQ(hinge("", R"(type="ball" range="0 45")").pos_limit, (tsd::physics::Range{0, 0.7853982F}));
    EXPECT_EQ(hinge("", R"(axis="0 0 2")").axis, Eigen::Vector3f(0, 0, 1));
    try {
        // Called directly with limiting switched on and the bounds reversed. Here the whole
        // message is compared, including how the two numbers are printed.
        mjcf2tsd::obtain_range(mjcf::LimitedType::True, std::array{1.0F, -1.0F}, true, "");
        ADD_FAILURE();
    } catch (const common_compiler::LoadError& error) {
        EXPECT_STREQ(error.what(), "Range lower bound must be less than or equal to upper bound: [1.0, -1.0]");
    }
    EXPECT_THAT(failure(R"(<mujoco><compiler autolimits="false"/><worldbody><body><joint actuatorfrcrange="-5 5"/></body></worldbody></mujoco>)"),
                HasSubstr("actuator forcerange is set, but autolimits is false and actuator forcelimited is auto"));
    const auto limit = hinge("", R"(range="0 1" solreflimit="0.05")").limit_force;
    // One number leaves the damping ratio at 1: the stiffness is 1 / (0.05 x 0.05) = 400 and the
    // damping 2 / 0.05 = 40.
    EXPECT_EQ(std::get<tsd::force::ConstraintForceModel::Impedance>(limit.value).value.spring,
              (tsd::force::StiffnessDamping{400.0F, 40.0F}));
    const auto damped = std::get<tsd::force::ConstraintForceModel::Impedance>(
                            hinge("", R"(range="0 1" solreflimit="0.05 0.5")").limit_force.value)
                            .value.spring;
    // Halving the damping ratio divides by its square, 0.25, so 400 becomes 1600. The damping
    // depends on the time constant alone and stays 40.
    EXPECT_NEAR(damped.k, 1600.0F, 1e-2F);
    EXPECT_NEAR(damped.d, 40.0F, 1e-5F);
    // For a hard limit the second solreflimit number, 0.9, becomes erp instead of a damping ratio.
    EXPECT_EQ(std::get<tsd::force::ConstraintForceModel::Hard>(hinge("", R"(hardlimit="true" solreflimit="0.2 0.9")").limit_force.value).erp, 0.9F);
    EXPECT_THAT(failure(body(R"(<body><joint stiffness="-1"/></body>)")), HasSubstr("stiffness must be non-negative"));
}

TEST(MjcfCompile, GeomFromtoAndDefaults) {
    const auto geom = [](std::string_view attrs) {
        return first_link(compile(body("<body><geom " + std::string(attrs) + "/></body>"))).geoms.at(0);
    };
    const auto plain = geom(R"(size="0.1")");
    EXPECT_EQ(plain.shape, mb::geom::ShapeType::Sphere);
    EXPECT_EQ(plain.visual.color, (std::array{0.5F, 0.5F, 0.5F, 1.0F}));
    EXPECT_EQ(plain.physics_material.density, 1000.0F);
    const auto capsule = geom(R"(type="capsule" fromto="0 0 0 0 0 2" size="0.1")");
    // fromto runs from z = 0 to z = 2, so the centre is at 1. The half length, also 1, becomes the
    // second size number after the radius.
    EXPECT_EQ(capsule.position, Eigen::Vector3f(0, 0, 1));
    EXPECT_EQ(capsule.size, (std::array{0.1F, 1.0F, 0.0F}));
    const auto box = geom(R"(type="box" fromto="0 0 0 2 0 0" size="0.1 0.3 0.5")");
    EXPECT_EQ(box.position, Eigen::Vector3f(1, 0, 0));
    // Only the first size number, 0.1, is used, for both sides across the line; 0.3 and 0.5 are
    // ignored. The third entry is half the distance between the end points, 2 / 2 = 1.
    EXPECT_EQ(box.size, (std::array{0.1F, 0.1F, 1.0F}));
    // The geom's own z axis is turned onto the line from the first point to the second, here along
    // x.
    EXPECT_TRUE((box.orientation * Eigen::Vector3f::UnitZ()).isApprox(Eigen::Vector3f::UnitX(), 1e-6F));
    // Zero in the first two sizes means a plane without bounds; with 5 and 5 the next check gets a
    // bounded one.
    EXPECT_EQ(geom(R"(type="plane" size="0 0 1")").shape, mb::geom::ShapeType::InfinitePlane);
    EXPECT_EQ(geom(R"(type="plane" size="5 5 0.1")").shape, mb::geom::ShapeType::Plane);
    // One friction number replaces just the first of three; the other two keep their defaults.
    EXPECT_EQ(geom(R"(size="0.1" friction="0.8")").physics_material.friction, (std::array{0.8F, 0.005F, 0.0001F}));
    // The mesh "m" is declared nowhere in this document, and the compile still succeeds: at this
    // stage the geom only stores the name.
    const auto mesh = geom(R"(type="mesh" mesh="m")");
    EXPECT_EQ(mesh.shape, mb::geom::ShapeType::Mesh);
    EXPECT_EQ(mesh.mesh, "m");
}

TEST(MjcfCompile, InertialsAreCheckedNamingTheBody) {
    // A massless body is the model compiler's to judge (fixed to a massive one it is fine).
    EXPECT_EQ(first_link(compile(body(R"(<body><inertial pos="0 0 0" mass="0" diaginertia="0 0 0"/></body>)")))
                  .inertial.mass,
              0.0F);
    // The fourth number is the xy term. With 1 on the diagonal and 2 beside it the eigenvalues are
    // 3, -1 and 1, so the matrix is refused.
    EXPECT_THAT(failure(body(R"(<body name="b"><inertial pos="0 0 0" mass="1" fullinertia="1 1 1 2 0 0"/></body>)")),
                HasSubstr("the inertia has non-positive eigenvalues:["));
    EXPECT_THAT(failure(body("<body name='b'>\n<inertial pos='0 0 0' mass='1' diaginertia='nan 1 1'/></body>")),
                HasSubstr("the diagonal inertia of body Some(\"b\") is not a number at line: 2"));
    const auto inertial = first_link(compile(body(R"(<body><inertial pos="0 0 1" mass="2" diaginertia="1 2 3"/></body>)"))).inertial;
    EXPECT_EQ(inertial.mass, 2.0F);
    EXPECT_EQ(*inertial.diag_inertia, Eigen::Vector3f(1, 2, 3));
}

TEST(MjcfCompile, FreeJointsAndMocapOnlyOnTopLevelBodies) {
    const tsd::World world = compile(body(R"(<body><joint name="f" type="free"/></body>)"));
    // A free joint is stored on the body entry rather than in the link's joint list, which stays
    // empty.
    EXPECT_EQ(world.hierarchy.bodies.at(0).free->name, "f");
    EXPECT_EQ(first_link(world).joints.size(), 0u);
    EXPECT_THAT(failure(body(R"(<body name="a"><freejoint/><joint/></body>)")),
                HasSubstr("<freejoint> can not be defined together with <joint> at Some(\"a\")"));
    EXPECT_THAT(failure(body(R"(<body name="a"><body name="n"><freejoint/></body></body>)")),
                HasSubstr("a free joint at Some(\"n\") is allowed only on a child of the world body"));
    EXPECT_THAT(failure(body(R"(<body name="a"><body name="n" mocap="true"/></body>)")), HasSubstr("mocap at Some(\"n\")"));
}

TEST(MjcfCompile, AFreeJointKeepsItsDampingAndWarnsOfASpringItDoesNotApply) {
    vorrik_log::testing::LogCapture capture("mjcf2tsd::compile::body::joint");
    // Without an installed capture no messages would be recorded and the counts below would fail
    // for a reason unrelated to joints.
    if (!capture.installed()) GTEST_SKIP() << "process logging is owned elsewhere";
    struct Row {
        const char* joint;
        float damping;
        const char* warning;
    };
    const Row rows[] = {
        {R"(<joint name="f" type="free" damping="0.3"/>)", 0.3F, nullptr},
        {R"(<joint name="f" type="free" damping="0.3" stiffness="2"/>)", 0.3F, "the stiffness of free joint \"f\" is not applied"},
        {R"(<joint name="f" type="free" springdamper="0.1 1"/>)", 0.0F, "the springdamper of free joint \"f\" is not applied"},
    };
    // The capture goes on collecting across rows, so each row compares the total with the count
    // left by the one before. A row with a null warning must add nothing.
    std::size_t seen = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.joint);
        const tsd::World world = compile(body(std::string("<body>") + row.joint + R"(<geom size="0.1"/></body>)"));
        EXPECT_EQ(world.hierarchy.bodies.at(0).free->damping, row.damping);
        const auto messages = capture.messages();
        // ASSERT guards the call to back() below, which needs at least one message.
        ASSERT_EQ(messages.size(), seen + (row.warning ? 1 : 0));
        if (row.warning) {
            EXPECT_EQ(messages.back(), row.warning);
        }
        seen = messages.size();
    }
}

TEST(MjcfCompile, DegreesRadiansAndFoldedFramesGiveEqualWorlds) {
    // The frame does not turn, so its offset (1, 0, 0) simply adds to the body's (0, 1, 0). That
    // gives the (1, 1, 0) written out in the second document, with no link left for the frame.
    const tsd::World degrees = compile(body(R"(<body name="a" euler="0 0 90"><frame pos="1 0 0">
        <body name="b" pos="0 1 0"><joint range="-45 45"/><geom size="0.1"/></body></frame></body>)"));
    // The joint gets its range from the defaults here, so the comparison also covers default
    // values against values written on the element.
    const tsd::World radians = compile(R"(<mujoco><compiler angle="radian"/><default><joint range="-0.7853982 0.7853982"/></default>
        <worldbody><body name="a" euler="0 0 1.5707964"><body name="b" pos="1 1 0"><joint/><geom size="0.1"/></body></body>
        </worldbody></mujoco>)");
    const mb::Link& d = first_link(degrees);
    const mb::Link& r = first_link(radians);
    EXPECT_TRUE(d.local_rotation.isApprox(r.local_rotation));
    EXPECT_EQ(d.children.at(0).local_translation, r.children.at(0).local_translation);
    EXPECT_EQ(d.children.at(0).joints.at(0).pos_limit, r.children.at(0).joints.at(0).pos_limit);
    EXPECT_EQ(d.children.at(0).geoms.at(0).size, r.children.at(0).geoms.at(0).size);
}

TEST(MjcfCompile, ReaderFailuresAreParseErrors) {
    try {
        compile(R"(<mujoco><include file="x.xml"/></mujoco>)");
        FAIL();
    } catch (const common_compiler::LoadError& error) {
        // The kind of error is checked and not its text, since callers can tell failures apart by
        // this variant.
        EXPECT_TRUE(std::holds_alternative<common_compiler::LoadError::Parse>(error.value()));
    }
}

TEST(MjcfCompile, ListsBecomeFixedArrays) {
    // A short list is filled up with zeros, and a long one, on the next line, loses what does not
    // fit: the 7 is dropped without an error.
    EXPECT_EQ((mjcf2tsd::to_array<6>(std::vector<float>{2, 0, 0})), (std::array<float, 6>{2, 0, 0, 0, 0, 0}));
    EXPECT_EQ((mjcf2tsd::to_array<6>(std::vector<float>{1, 2, 3, 4, 5, 6, 7})), (std::array<float, 6>{1, 2, 3, 4, 5, 6}));
}

}  // namespace
