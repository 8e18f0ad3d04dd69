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

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

/// The message of the `E` that `body` throws; "<no error>" or the other
/// error's message prefixed with "<other> " otherwise.
template <class E>
std::string error_of(const std::function<void()>& body) {
    try {
        body();
    } catch (const E& e) {
        return e.what();
    } catch (const std::exception& e) {
        return std::string("<other> ") + e.what();
    }
    return "<no error>";
}

std::string link_error(const RigidBodyInertia& inertia) {
    sb::LowPhySceneBuilder builder = floating_with_hinge();
    const std::uint64_t links = builder.num_links();
    const std::uint64_t joints = builder.num_joints();
    const std::string message =
        error_of<sb::SceneBuildError>([&] { builder.add_link(link(3, joint::kHinge, inertia)); });
    const bool unchanged = builder.num_links() == links && builder.num_joints() == joints;
    if (message != "<no error>" && !unchanged) return "builder changed: " + message;
    return message;
}

RigidBodyInertia with_rotational(float m, const Eigen::Matrix3f& rotational,
                                 const Eigen::Vector3f& first_moment = Eigen::Vector3f::Zero()) {
    RigidBodyInertia inertia = mass(m);
    inertia.rotational = tarquen_math::spatial::symmetric::SymmetricMatrix3::from_matrix(rotational);
    inertia.first_moment = first_moment;
    return inertia;
}

std::string options_error(float timestep) {
    rc::model::Model model = rc::model::Model::make_default();
    rc::model::options::Options options;
    options.timestep = timestep;
    const std::string message =
        error_of<rc::model::options::InvalidOptions>([&] { model.add_module(options); });
    const bool added = model.components().contains<rc::model::options::Options>();
    if (message != "<no error>" && added) return "options added: " + message;
    return message;
}

std::string dof_pos_error(const std::vector<float>& positions) {
    rc::model::Model model;
    model.add_module(std::move(floating_with_hinge()).finish().scene);
    rc::data::InstanceState state = rc::data::LowDataBuilder::build(model);
    const std::vector<float> before = state.components.get<rc::data::kinematics::DofKinematics>().pos;
    const std::string message =
        error_of<rc::data::InvalidDofPos>([&] { rc::data::set_dof_pos(state, model, positions); });
    const bool unchanged = state.components.get<rc::data::kinematics::DofKinematics>().pos == before;
    if (message != "<no error>" && !unchanged) return "pos changed: " + message;
    return message;
}

TEST(InputChecks, BadValuesAreRefusedWhereTheyEnterAndChangeNothing) {
    const Eigen::Matrix3f unit = Eigen::Matrix3f::Identity();
    struct Case {
        const char* name;
        std::function<std::string()> error;
        std::string expected;
    };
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
        {"NaN hinge position", [] { return dof_pos_error({0, 0, 0, 0, 0, 0, 1, kNaN}); },
         "dof pos at index 7 must be finite, got NaN"},
        {"NaN translation", [] { return dof_pos_error({kNaN, 0, 0, 0, 0, 0, 1, 0}); },
         "dof pos at index 0 must be finite, got NaN"},
        {"NaN quaternion",
         [] { return dof_pos_error({0, 0, 0, kNaN, 0, 0, 1, 0}); },
         "The dof pos at index 3 is invalid: [NaN, 0.0, 0.0, 1.0], it should be a normalized quaternion."},
    };
    for (const Case& c : cases) EXPECT_EQ(c.error(), c.expected) << c.name;
}

}  // namespace
