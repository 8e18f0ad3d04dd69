// Presence rules and defaults of the descriptor records, in both forms.

#include "same.hpp"
#include "support.hpp"

#include "tarquen_scene_descriptor/io/read.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using namespace tsd_test;
using namespace tarquen_scene_descriptor;
using io::read;

// Checks which fields of the descriptor records may be left out, and what they then hold. Each
// test runs once per format: get encodes a json value in the current format and reads it back as a
// record, and err does the same but returns the error text, empty on success. A record can be
// given as a map or as an array in field order, and the two differ in what may be omitted, which
// many of the cases contrast. Expected texts must therefore be identical in both formats.
class Records : public BothFormats {};

// Usable only for a record in which no field is required, since both an empty map and an empty
// array must read without error. The trailing text tells which of the two forms differed.
template <class T>
void expect_default(Format format) {
    EXPECT_TRUE(same(read<T>(in(json::object(), format), format), T{})) << "{}";
    EXPECT_TRUE(same(read<T>(in(json::array(), format), format), T{})) << "[]";
}

TEST_P(Records, EmptyFormsGiveTheDefaultRecord) {
    expect_default<multibody::Hierarchy>(GetParam());
    expect_default<multibody::Body>(GetParam());
    expect_default<multibody::Link>(GetParam());
    expect_default<multibody::Joint>(GetParam());
    expect_default<multibody::geom::Geometry>(GetParam());
    expect_default<others::CompileOptions>(GetParam());
    expect_default<World>(GetParam());
}

// Comparing with T{} would still pass if a default changed in the record itself, so the numbers
// are written out here.
TEST_P(Records, DefaultJointAndGeometry) {
    const auto joint = get<multibody::Joint>(json::object());
    EXPECT_FALSE(joint.name);
    EXPECT_EQ(joint.type_, multibody::JointType::Revolute);
    // The default axis is zero, not a unit direction, so a joint that leaves it out gets no usable
    // direction from the reader.
    EXPECT_EQ(joint.axis, Eigen::Vector3f::Zero());
    // Without limits in the input the range is unbounded on both sides.
    EXPECT_EQ(joint.pos_limit, (physics::Range{-INFINITY, INFINITY}));
    EXPECT_EQ(joint.limit_force, (force::ConstraintForceModel{force::ConstraintForceModel::AccelerationSpring{{2500, 100}}}));
    EXPECT_EQ(joint.friction_damping, (force::ImpedanceDamping{100, 0}));
    EXPECT_FALSE(joint.spring_damper);

    const auto geom = get<multibody::geom::Geometry>(json::object());
    EXPECT_EQ(geom.shape, multibody::geom::ShapeType::Sphere);
    EXPECT_EQ(geom.collision_mask, (multibody::geom::CollisionMask{1, 1}));
    EXPECT_EQ(geom.visual, multibody::geom::GeomVisualAttrs{});
    EXPECT_EQ(geom.physics_material.contact_model,
              (force::ConstraintForceModel{force::ConstraintForceModel::Impedance{{{2500, 100}, {0.9f, 0.95f, 0.001f, 0.5f, 2}}}}));
    EXPECT_EQ(geom.physics_material.friction, (std::array<float, 3>{1, 0.005f, 0.0001f}));
    EXPECT_EQ(geom.physics_material.condim, 3);
}

TEST_P(Records, PositionalFormWithTrailingDefaults) {
    // Two elements fill the name and the rotation; the fields after them take their defaults.
    const auto link = get<multibody::Link>(js(R"(["arm", [0, 0, 0, 2]])"));
    EXPECT_EQ(link.name, "arm");
    EXPECT_EQ(link.local_rotation.coeffs(), Eigen::Vector4f(0, 0, 0, 2));
    EXPECT_TRUE(link.children.empty());
    const auto geom = get<multibody::geom::Geometry>(js(R"(["g", 7, "Box"])"));
    EXPECT_EQ(geom.priority, 7u);
    EXPECT_EQ(geom.shape, multibody::geom::ShapeType::Box);
    EXPECT_EQ(geom.physics_material.density, 1000.0f);

    const auto keyframe = get<keyframe::Keyframe>(js(R"(["home", null])"));
    // The second field may be null but not absent in the array form. With it present, the three
    // remaining lists default to empty, so two of five elements are enough.
    EXPECT_EQ(keyframe, (keyframe::Keyframe{"home", std::nullopt, {}, {}, {}}));
    EXPECT_EQ(err<keyframe::Keyframe>(js(R"(["home"])")), "invalid length 1, expected struct Keyframe with 5 elements");

    const auto include = get<Include>(js(R"(["a.json", [0, 0, 0], [0, 0, 0, 1], null])"));
    EXPECT_FALSE(include.name);
    EXPECT_FALSE(include.use_statistics);
    // The length in the message is the index of the first field that cannot be filled in, not the
    // number of elements given. One element is supplied, position and orientation have defaults,
    // and the field at index 3 has none, hence 3.
    EXPECT_EQ(err<Include>(js(R"(["a.json"])")), "invalid length 3, expected struct Include with 8 elements");
    // As a map the same record needs only the path: optional fields left out become empty,
    // although the array form insists on them.
    const auto from_map = get<Include>(js(R"({"path": "a.json"})"));
    EXPECT_EQ(from_map.orientation.coeffs(), Eigen::Vector4f(0, 0, 0, 1));
    EXPECT_EQ(from_map.position, Eigen::Vector3f::Zero());
}

// Each required key is removed in turn, so the list must match the fields that have no default;
// the optional and defaulted fields are checked on a read that holds just these keys.
TEST_P(Records, SimulateOptionRequiresItsFourteenKeys) {
    static const char* required[] = {"timestep",         "constraint_solver_iterations", "constraint_solver_tolerance",
                                     "friction_model",   "solver_type",                  "disable_constraints",
                                     "disable_contacts", "disable_actuators",            "disable_frictionloss",
                                     "disable_equality", "disable_limit",                "disable_damping",
                                     "disable_gravity",  "safty_damping_clamp"};
    json all = js(R"({"timestep": 0.002, "constraint_solver_iterations": 1, "constraint_solver_tolerance": 1, )"
                  R"("friction_model": 1, "solver_type": "Newton"})");
    // Five keys need a number or a name and are set above. The other nine are flags and get false;
    // the contains test keeps the loop from overwriting the five.
    for (const char* key : required) {
        if (!all.contains(key)) all[key] = false;
    }

    const auto option = get<physics::SimulateOption>(all);
    EXPECT_FALSE(option.gravity);
    EXPECT_FALSE(option.override_contact_force);
    EXPECT_FALSE(option.override_friction);
    EXPECT_FALSE(option.override_contact_margin);
    EXPECT_EQ(option.sdf_iterations, 10u);
    EXPECT_EQ(option.sdf_initpoints, 40u);
    EXPECT_EQ(option.coacd_strategy, coacd::CoACDConfig{});
    EXPECT_EQ(option.runtime_max_convex_hulls_per_mesh, 64u);
    EXPECT_EQ(option.solver_type, physics::SolverType::Newton);

    for (const char* key : required) {
        // Work on a copy, so that exactly one key is missing in each round.
        json without = all;
        without.erase(key);
        EXPECT_EQ(err<physics::SimulateOption>(without), "missing field `" + std::string(key) + "`");
    }
    // The accepted key is spelt safty. Any other spelling is an unknown key, which is skipped
    // silently, and the error is then about the missing one.
    json misspelt = all;
    misspelt.erase("safty_damping_clamp");
    misspelt["safety_damping_clamp"] = true;
    EXPECT_EQ(err<physics::SimulateOption>(misspelt), "missing field `safty_damping_clamp`");

    // Six values, nine flags and three nulls make 18 of the 22 elements; the last four have
    // defaults. Null in second place leaves gravity unset.
    json positional = json::array({0.01, nullptr, 100, 0.001, 2, "PGS"});
    for (int i = 0; i < 9; ++i) positional.push_back(false);
    for (int i = 0; i < 3; ++i) positional.push_back(nullptr);
    EXPECT_EQ(positional.size(), 18u);
    EXPECT_EQ(err<physics::SimulateOption>(positional), "");
    // Dropping the last null leaves index 17 without a value. Even an optional field must be
    // written out as null here, so the read fails with length 17.
    positional.erase(17);
    EXPECT_EQ(err<physics::SimulateOption>(positional), "invalid length 17, expected struct SimulateOption with 22 elements");
}

TEST_P(Records, PresenceRules) {
    EXPECT_EQ(err<multibody::FreeJoint>(js(R"({"friction_loss": 1})")), "missing field `armature`");
    EXPECT_EQ(get<multibody::FreeJoint>(js(R"({"friction_loss": 1, "armature": 2})")),
              (multibody::FreeJoint{std::nullopt, 1, 2}));
    // A default for the whole visual block does not fill the gaps of one that is given: once the
    // key is present, its own required fields apply. The physics_material case below is the same.
    EXPECT_EQ(err<multibody::geom::Geometry>(js(R"({"visual": {"material": "m"}})")), "missing field `group`");
    EXPECT_EQ(err<multibody::geom::Geometry>(js(R"({"physics_material": {"density": 1}})")),
              "missing field `contact_model`");
    EXPECT_EQ(err<multibody::site::Site>(js(R"({"name": "s"})")), "missing field `position`");
    EXPECT_EQ(err<collision::CollisionIgnores>(json::object()), "missing field `link_pairs`");
    EXPECT_EQ(err<extension::Extension>(json::object()), "missing field `plugins`");
    EXPECT_EQ(err<extension::PluginInstance>(js(R"({"name": "n"})")), "missing field `config`");
    // Three of four elements are refused, yet the empty map just below reads as the default
    // record.
    EXPECT_EQ(err<physics::Inertia>(js(R"([null, null, 2.5])")),
              "invalid length 3, expected struct Inertia with 4 elements");
    EXPECT_TRUE(same(get<physics::Inertia>(json::object()), physics::Inertia{}));
    EXPECT_EQ(get<others::SceneStatistic>(json::object()), others::SceneStatistic{});
    EXPECT_EQ(get<others::CompileOptions>(js(R"({"shape_fit": "Aabb"})")).shape_fit, others::ShapeFit::Aabb);
    EXPECT_EQ(err<physics::ForceOverride>(js(R"({"Hard": {"bounciness": 1}})")), "missing field `erp`");
    // Variants of one enumeration have their own presence rules: Impedance accepts an empty map,
    // while Hard needs erp.
    EXPECT_EQ(get<physics::ForceOverride>(js(R"({"Impedance": {}})")),
              physics::ForceOverride{physics::ForceOverride::Impedance{}});
    EXPECT_EQ(get<physics::ForceOverride>(js(R"({"Hard": [0.5, 0.2]})")),
              (physics::ForceOverride{physics::ForceOverride::Hard{0.5f, 0.2f}}));
    // The bounds are neither swapped nor refused when lower exceeds upper, so users of a Range
    // cannot assume they are ordered.
    EXPECT_EQ(get<physics::Range>(js(R"({"lower": 2, "upper": 1})")), (physics::Range{2, 1}));

    const auto ext = get<extension::Extension>(
        js(R"({"plugins": {"p": {"name": "p", "instances": [{"config": {"k": "1"}, "name": "i"}]}}})"));
    EXPECT_EQ(ext.plugins.at("p").instances.at(0).config.at("k"), "1");
}

TEST_P(Records, SpringDamperAndFreeCamera) {
    const auto joint = get<multibody::Joint>(
        js(R"({"spring_damper": {"coeff": {"FrequencyDampingRatio": {"w": 2, "z": 0.5}}, "target_pos": 0.1}})"));
    ASSERT_TRUE(joint.spring_damper);
    EXPECT_EQ(joint.spring_damper->coeff,
              (force::SpringDampCoeff{force::SpringDampCoeff::FrequencyDampingRatio{{2, 0.5f}}}));
    EXPECT_EQ(joint.spring_damper->target_pos, 0.1f);
    // StiffnessDamping carries a value, so its bare name is not enough; it must be a map from the
    // name to that value.
    EXPECT_EQ(err<force::SpringDamper>(js(R"({"coeff": "StiffnessDamping", "target_pos": 0})")),
              "invalid type: unit variant, expected newtype variant");
    EXPECT_EQ(err<force::SpringDamper>(js(R"({"coeff": {"Spring": [1, 2]}, "target_pos": 0})")),
              "unknown variant `Spring`, expected `StiffnessDamping` or `FrequencyDampingRatio`");

    // These four numbers are the defaults of FreeCamera, but leaving orthographic out of a map is
    // still an error, as the last check of this test shows.
    EXPECT_EQ(get<visual::FreeCamera>(js(R"([false, 45, 90, -45])")), visual::FreeCamera{});

    // Holds 14 of the 15 fields of Camera; name is missing on purpose and must read as empty.
    const json camera = js(R"({"position": [1, 2, 3], "orientation": [0, 0, 0, 2], )"
                           R"("position_track": "FixedWorld", "rotation_track": "LookAtLink", )"
                           R"("track_target": "arm", "orthographic": false, "fovy": 60, "depth_only": false, )"
                           R"("znear": 0, "zfar": 0, "track_position_speed": 0, "track_rotation_speed": 0, )"
                           R"("resolution_x": 640, "resolution_y": 480})");
    // Reading the camera through a link also covers records nested in a list.
    const auto link = get<multibody::Link>({{"cameras", json::array({camera})}});
    ASSERT_EQ(link.cameras.size(), 1u);
    EXPECT_FALSE(link.cameras[0].name);
    EXPECT_EQ(link.cameras[0].rotation_track, visual::RotationTrack::LookAtLink);
    EXPECT_EQ(link.cameras[0].orientation.coeffs(), Eigen::Vector4f(0, 0, 0, 2));
    EXPECT_EQ(link.cameras[0].resolution_x, 640u);
    json without = camera;
    without.erase("resolution_y");
    EXPECT_EQ(err<visual::Camera>(without), "missing field `resolution_y`");
    EXPECT_EQ(err<visual::Camera>(js(R"([null, [0, 0, 0]])")),
              "invalid length 2, expected struct Camera with 15 elements");
    EXPECT_EQ(err<visual::FreeCamera>(js(R"({"fovy": 45, "azimuth": 90, "elevation": -45})")),
              "missing field `orthographic`");
}

// Without this the TEST_P bodies would never run. Errors whose wording depends on the format, such
// as an array that is too long, cannot be checked in this suite.
INSTANTIATE_TEST_SUITE_P(BothForms, Records, ::testing::Values(Format::Json, Format::MessagePack), format_name);

}  // namespace
