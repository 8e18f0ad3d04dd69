// Inputs the dynamics cannot use are refused where they enter, with an error
// naming the value, and change nothing.

#include "rararerud_core/data/kinematics.hpp"
#include "rararerud_core/data/low_data_builder.hpp"
#include "rararerud_core/data/set_dof_pos.hpp"
#include "rararerud_core/model/model.hpp"
#include "rararerud_core/model/options.hpp"
#include "rararerud_core/model/scene_builder.hpp"

#include "scene_fixtures.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace scene_fixtures;
namespace rc = rararerud_core;

// Comparisons with NaN are false, so a check written as "value < 0" would let it through; the NaN
// rows rule out such a check.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// Infinity passes a plain "greater than zero" test, so its rows show that finiteness is checked as
// well.
constexpr float kInf = std::numeric_limits<float>::infinity();
using rc::model::collider::Shape;

/// The message of the `E` that `body` throws; "<no error>" or the other
/// error's message prefixed with "<other> " otherwise.
template <class E>
std::string error_of(const std::function<void()>& body) {
    // The handler for E has to come before the one for std::exception, which would otherwise also
    // catch an E derived from it and add the prefix.
    try {
        body();
    } catch (const E& e) {
        return e.what();
    } catch (const std::exception& e) {
        return std::string("<other> ") + e.what();
    }
    return "<no error>";
}

// Tries to add a link with this inertia to a builder that already has content, and returns the
// error text. Comparing the link and joint counts from before and after reveals a refused call
// that left something behind; the message then gets a prefix and no longer matches the expected
// text.
std::string link_error(const RigidBodyInertia& inertia) {
    sb::LowPhySceneBuilder builder = floating_with_hinge();
    const std::uint64_t links = builder.num_links();
    const std::uint64_t joints = builder.num_joints();
    const std::string message =
        error_of<sb::SceneBuildError>([&] { builder.add_link(link(3, joint::kHinge, inertia)); });
    const bool unchanged = builder.num_links() == links && builder.num_joints() == joints;
    // Applies to refused calls alone, since a successful add is meant to raise the counts.
    if (message != "<no error>" && !unchanged) return "builder changed: " + message;
    return message;
}

// Replaces the rotational part and the first moment of the inertia that mass(m) gives. The first
// moment is mass times the offset of the centre of mass, so with m = 1 it equals the offset in
// metres.
RigidBodyInertia with_rotational(float m, const Eigen::Matrix3f& rotational,
                                 const Eigen::Vector3f& first_moment = Eigen::Vector3f::Zero()) {
    RigidBodyInertia inertia = mass(m);
    inertia.rotational = tarquen_math::spatial::symmetric::SymmetricMatrix3::from_matrix(rotational);
    inertia.first_moment = first_moment;
    return inertia;
}

// Leaves gravity at its default, which the expected messages show as 9.81, so the time step alone
// decides the outcome.
std::string options_error(float timestep) {
    rc::model::Model model = rc::model::Model::make_default();
    rc::model::options::Options options;
    options.timestep = timestep;
    const std::string message =
        error_of<rc::model::options::InvalidOptions>([&] { model.add_module(options); });
    // Relies on the default model starting without Options; otherwise each refusal would be
    // reported as having added them.
    const bool added = model.components().contains<rc::model::options::Options>();
    if (message != "<no error>" && added) return "options added: " + message;
    return message;
}

std::string gravity_error(const Eigen::Vector3f& gravity) {
    rc::model::Model model = rc::model::Model::make_default();
    rc::model::options::Options options;
    // A valid time step, so that only gravity can be refused. It also enters the falling speed
    // |g|·h that the gravity rows are checked against.
    options.timestep = 0.002f;
    options.gravity = gravity;
    const std::string message =
        error_of<rc::model::options::InvalidOptions>([&] { model.add_module(options); });
    const bool added = model.components().contains<rc::model::options::Options>();
    if (message != "<no error>" && added) return "options added: " + message;
    return message;
}

/// The error of adding a collider of `shape` as the second collider of a scene.
std::string collider_error(const rc::model::collider::Shape& shape) {
    sb::LowPhySceneBuilder builder = floating_with_hinge();
    builder.add_phys_material({});
    rc::model::collider::Collider c;
    c.mask = {1, 1};
    c.shape = {rc::model::collider::Shape::Sphere{0.1f}};
    // This valid sphere takes index 0, so the shape under test would become collider 1, the number
    // the expected messages name.
    builder.add_collider(c);
    c.parent = rc::model::collider::ColliderParent::link(1);
    c.shape = shape;
    const std::string message = error_of<sb::SceneBuildError>([&] { builder.add_collider(c); });
    // finish consumes the builder, so it comes after the attempt. A refused shape must leave just
    // the first sphere in the scene.
    const bool unchanged = std::move(builder).finish().scene.colliders.size() == 1;
    if (message != "<no error>" && !unchanged) return "collider added: " + message;
    return message;
}

// Tries to set all positions of a floating body with a hinge. Of the eight values, 0 to 2 are the
// translation, 3 to 6 the quaternion with its scalar part last, and 7 the hinge angle.
std::string dof_pos_error(const std::vector<float>& positions) {
    rc::model::Model model;
    model.add_module(std::move(floating_with_hinge()).finish().scene);
    rc::data::InstanceState state = rc::data::LowDataBuilder::build(model);
    // A copy taken before the call; a reference would compare the storage with itself afterwards.
    const std::vector<float> before = state.components.get<rc::data::kinematics::DofKinematics>().pos;
    const std::string message =
        error_of<rc::data::InvalidDofPos>([&] { rc::data::set_dof_pos(state, model, positions); });
    // A NaN that had been written would show up here too, because NaN is not equal even to itself.
    const bool unchanged = state.components.get<rc::data::kinematics::DofKinematics>().pos == before;
    if (message != "<no error>" && !unchanged) return "pos changed: " + message;
    return message;
}

// Each row pairs a helper call with the exact text it must return, so the refusal, its wording and
// the absence of side effects are covered by one comparison. Rows expecting "<no error>" guard
// against checks that refuse too much, such as for zero gravity or a capsule without a shaft.
TEST(InputChecks, BadValuesAreRefusedWhereTheyEnterAndChangeNothing) {
    // Scaled to build the rotational inertias below; −2 times it has the smallest eigenvalue −2.
    // With the 2 m offset, 5 times it is accepted: the block [[5, −2], [−2, 1]] has determinant 5
    // − 4 = 1 and a positive trace, so both eigenvalues are positive.
    const Eigen::Matrix3f unit = Eigen::Matrix3f::Identity();
    struct Case {
        const char* name;
        // Holds the call, not its result, so the helper runs when the loop reaches the row. Some
        // of the lambdas capture unit by reference, which has to outlive the table.
        std::function<std::string()> error;
        std::string expected;
    };
    // For the falling speed |g|·h, gravity (3e22, 0, −4e22) has length 5e22, and times 0.002 s
    // this gives 1e20 m/s. That is past 1.84e19, whose square, about 3.4e38, is near the largest
    // float. Gravity 5e21 gives 1e19 and is accepted. A NaN inside the quaternion is reported for
    // the quaternion as a whole, with the index of its first value, 3, while other positions are
    // reported one by one.
    const std::vector<Case> cases = {
        {"NaN link mass", [] { return link_error(mass(kNaN)); }, "link mass must be finite and non-negative, got NaN"},
        {"negative link mass", [] { return link_error(mass(-1.0f)); },
         "link mass must be finite and non-negative, got -1.0"},
        {"infinite link mass", [] { return link_error(mass(std::numeric_limits<float>::infinity())); },
         "link mass must be finite and non-negative, got inf"},
        {"NaN inertia", [&] { return link_error(with_rotational(1.0f, unit * kNaN)); },
         "link rotational inertia must be finite, got NaN"},
        {"negative-definite inertia", [&] { return link_error(with_rotational(1.0f, -2.0f * unit)); },
         "link inertia must be positive semi-definite, got the smallest eigenvalue -2.0"},
        // A unit mass 2 m from the origin needs at least 4 kg·m² about the two
        // axes across the offset: with 1 kg·m² the (ω_x, v_y) block
        // [[1, −2], [−2, 1]] has the eigenvalue −1.
        {"inertia too small for its centre of mass",
         [&] { return link_error(with_rotational(1.0f, unit, Eigen::Vector3f(0.0f, 0.0f, 2.0f))); },
         "link inertia must be positive semi-definite, got the smallest eigenvalue -1.0"},
        {"valid inertia", [&] { return link_error(with_rotational(1.0f, 5.0f * unit, Eigen::Vector3f(0, 0, 2))); },
         "<no error>"},
        {"zero time step", [] { return options_error(0.0f); }, "timestep must be finite and positive, got 0.0"},
        {"negative time step", [] { return options_error(-0.01f); },
         "timestep must be finite and positive, got -0.01"},
        {"NaN time step", [] { return options_error(kNaN); }, "timestep must be finite and positive, got NaN"},
        {"valid time step", [] { return options_error(0.002f); }, "<no error>"},
        {"NaN gravity", [] { return gravity_error({0.0f, kNaN, -9.81f}); },
         "gravity must be finite, got [0.0, NaN, -9.81]"},
        {"infinite gravity", [] { return gravity_error({0.0f, 0.0f, -kInf}); },
         "gravity must be finite, got [0.0, 0.0, -inf]"},
        {"zero gravity", [] { return gravity_error(Eigen::Vector3f::Zero()); }, "<no error>"},
        // A body falling one step reaches |g|·h, which a step squares.
        {"time step no step survives", [] { return options_error(1e30f); },
         "a body falling for one time step of 1e30 s under a gravity of 9.81 reaches 9.81e+30 m/s, past the 1.84e+19 m/s a "
         "step can square: every step would fail"},
        {"gravity no step survives", [] { return gravity_error({3e22f, 0.0f, -4e22f}); },
         "a body falling for one time step of 0.002 s under a gravity of 5e+22 reaches 1e+20 m/s, past the 1.84e+19 m/s a "
         "step can square: every step would fail"},
        {"gravity a step survives", [] { return gravity_error({0.0f, 0.0f, -5e21f}); }, "<no error>"},
        {"infinite sphere", [] { return collider_error({Shape::Sphere{kInf}}); },
         "collider 1 sphere radius must be finite and positive, got inf"},
        {"zero sphere", [] { return collider_error({Shape::Sphere{0.0f}}); },
         "collider 1 sphere radius must be finite and positive, got 0.0"},
        {"negative cylinder radius", [] { return collider_error({Shape::Cylinder{0.2f, -0.1f}}); },
         "collider 1 cylinder radius must be finite and positive, got -0.1"},
        {"flat cylinder", [] { return collider_error({Shape::Cylinder{0.0f, 0.1f}}); },
         "collider 1 cylinder half height must be finite and positive, got 0.0"},
        {"NaN capsule half height", [] { return collider_error({Shape::Capsule{kNaN, 0.1f}}); },
         "collider 1 capsule half height must be finite and non-negative, got NaN"},
        {"capsule without a shaft", [] { return collider_error({Shape::Capsule{0.0f, 0.1f}}); }, "<no error>"},
        {"flat cuboid", [] { return collider_error({Shape::Cuboid{Eigen::Vector3f(0.1f, 0.2f, 0.0f)}}); },
         "collider 1 cuboid half extent z must be finite and positive, got 0.0"},
        {"infinite ellipsoid", [] { return collider_error({Shape::Ellipsoid{Eigen::Vector3f(0.1f, kInf, 0.3f)}}); },
         "collider 1 ellipsoid semi-axis y must be finite and positive, got inf"},
        {"plane", [] { return collider_error({Shape::InfinitePlane{}}); }, "<no error>"},
        {"NaN hinge position", [] { return dof_pos_error({0, 0, 0, 0, 0, 0, 1, kNaN}); },
         "dof pos at index 7 must be finite, got NaN"},
        {"NaN translation", [] { return dof_pos_error({kNaN, 0, 0, 0, 0, 0, 1, 0}); },
         "dof pos at index 0 must be finite, got NaN"},
        {"NaN quaternion",
         [] { return dof_pos_error({0, 0, 0, kNaN, 0, 0, 1, 0}); },
         "The dof pos at index 3 is invalid: [NaN, 0.0, 0.0, 1.0], it should be a normalized quaternion."},
    };
    // The row's name is attached to a mismatch, and the remaining rows still run after it.
    for (const Case& c : cases) EXPECT_EQ(c.error(), c.expected) << c.name;
}

}  // namespace
