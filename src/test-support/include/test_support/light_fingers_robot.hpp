#pragma once

// A passive robot whose light fingers touch each other and their palm, as
// the drop table and the step's energy test drop it on a plane: a 15 kg
// floating torso with two arms (1.5 and 1 kg links), each ending in a
// 0.2 kg palm with three fingers of three 15 g links, 0.5 mm apart, every
// joint limited, each box reaching 4 mm past the hinge above it; the drops,
// and what a drop's steps do to its kinetic plus gravitational energy.

#include <test_support/robot_on_a_plane.hpp>

#include <rararerud/simulator.hpp>
#include <rararerud_core/data/instance_state.hpp>
#include <rararerud_core/data/kinematics.hpp>
#include <rararerud_core/model/joint.hpp>
#include <rararerud_core/model/link.hpp>
#include <rararerud_core/model/model.hpp>
#include <rararerud_core/model/options.hpp>
#include <rararerud_core/model/scene.hpp>
#include <rararerud_core/pipeline/inertia_force.hpp>

#include <Eigen/Geometry>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <filesystem>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

namespace test_support::light_fingers {

namespace detail {

/// A box link of `mass`, `x` by `y`, reaching `length` below its joint and
/// `top` above it, its centre of mass at the box's centre.
inline std::string box_link(const std::string& name, float mass, float x, float y, float length, float top) {
    const float size_z = length + top, centre = (top - length) / 2.0f;
    const float ixx = mass / 12.0f * (y * y + size_z * size_z), iyy = mass / 12.0f * (x * x + size_z * size_z),
                izz = mass / 12.0f * (x * x + y * y);
    return fmt::format(R"(<link name="{0}"><inertial><origin xyz="0 0 {1}"/><mass value="{2}"/><inertia ixx="{3}" iyy="{4}" izz="{5}" ixy="0" ixz="0" iyz="0"/></inertial>
    <collision><origin xyz="0 0 {1}"/><geometry><box size="{6} {7} {8}"/></geometry></collision></link>
)",
                       name, centre, mass, ixx, iyy, izz, x, y, size_z);
}

inline std::string hinge(const std::string& name, const std::string& parent, const std::string& child, float x, float y,
                  float z, const char* axis, float lower, float upper) {
    return fmt::format(R"(<joint name="{}" type="revolute"><parent link="{}"/><child link="{}"/><origin xyz="{} {} {}"/><axis xyz="{}"/><limit lower="{}" upper="{}" effort="1" velocity="1"/></joint>
)",
                       name, parent, child, x, y, z, axis, lower, upper);
}

}  // namespace detail

/// How far each box reaches past the hinge above it, into the link before.
inline constexpr float kReach = 0.004f;

/// A 15 kg torso with two arms (1.5 and 1 kg links), each ending in a 0.2 kg
/// palm with three fingers of three 15 g links, 0.5 mm apart; every joint is
/// limited, and each box reaches `kReach` into the link above it.
inline std::string robot_urdf() {
    std::string links = R"(<link name="torso"><inertial><mass value="15"/><inertia ixx="0.25" iyy="0.3125" izz="0.1625" ixy="0" ixz="0" iyz="0"/></inertial>
    <collision><geometry><box size="0.3 0.2 0.4"/></geometry></collision></link>
)";
    std::string joints;
    for (const int side : {-1, 1}) {
        const std::string s = side < 0 ? "l" : "r";
        links += detail::box_link(s + "upper", 1.5f, 0.06f, 0.06f, 0.3f, kReach);
        links += detail::box_link(s + "fore", 1.0f, 0.05f, 0.05f, 0.25f, kReach);
        links += detail::box_link(s + "palm", 0.2f, 0.045f, 0.02f, 0.06f, kReach);
        joints += detail::hinge(s + "shoulder", "torso", s + "upper", 0.0f, float(side) * 0.135f, 0.15f, "0 1 0", -2.0f, 2.0f);
        joints += detail::hinge(s + "elbow", s + "upper", s + "fore", 0.0f, 0.0f, -0.3f, "0 1 0", 0.0f, 2.5f);
        joints += detail::hinge(s + "wrist", s + "fore", s + "palm", 0.0f, 0.0f, -0.25f, "1 0 0", -1.0f, 1.0f);
        for (int f = 0; f < 3; ++f) {
            std::string parent = s + "palm";
            float z = -0.06f;
            for (int k = 0; k < 3; ++k) {
                const std::string child = fmt::format("{}finger{}{}", s, f, k);
                links += detail::box_link(child, 0.015f, 0.012f, 0.012f, 0.03f, kReach);
                joints += detail::hinge(child + "_joint", parent, child, k == 0 ? 0.0125f * float(f - 1) : 0.0f, 0.0f, z,
                                "1 0 0", 0.0f, 1.5f);
                parent = child;
                z = -0.03f;
            }
        }
    }
    return "<robot name=\"hands\">\n" + links + joints + "</robot>\n";
}

/// ½·vᵀ·M·v with the mass matrix of the pose the last step started from and
/// the velocities it started with, plus the links' gravitational energy there.
inline double energy(const rararerud_core::model::Model& model, const rararerud_core::data::InstanceState& state, const std::vector<float>& vel) {
    const auto& scene = model.components().get<rararerud_core::model::scene::LowPhyScene>();
    const auto& m = state.components.get<rararerud_core::pipeline::inertia_force::InertiaMatrixBiasForce>().mass_matrix;
    double sum = 0.0;
    for (const auto& art : scene.articulations.articulations) {
        for (std::uint64_t i = 0; i < art.num_dof; ++i) {
            for (std::uint64_t j = 0; j < art.num_dof; ++j) {
                sum += 0.5 * double(vel[art.dof_start + i]) * double(m[art.mass_matrix_offset + i * art.num_dof + j]) *
                       double(vel[art.dof_start + j]);
            }
        }
    }
    const auto& inertias = model.components().get<rararerud_core::model::link::LinkInertias>().inertias;
    const auto& poses = state.components.get<rararerud_core::data::kinematics::GlobalTransforms>().transforms;
    const float g = -model.components().get<rararerud_core::model::options::Options>().gravity.z();
    for (std::size_t link = 1; link < scene.links.size(); ++link) {
        const auto& pose = poses[link];
        const Eigen::Vector3f centre = pose.translation + pose.rotation.transpose() * inertias[link].center_of_mass();
        sum += double(inertias[link].mass) * double(g) * double(centre.z());
    }
    return sum;
}

/// The torso's centre above its hanging fingertips, plus room for the roll.
inline constexpr float kTorsoAboveTips = 0.6f;

struct Drop {
    /// The fingertips' height above the plane.
    float height;
    /// About the vertical.
    float yaw;
    /// About the torso's own x axis.
    float roll;
};

/// Drop `k` of `count`: the fingertips 0.5 to 0.8 m up, turned by
/// 2πk/`count`, rolled by up to 0.3 rad.
inline Drop drop(int k, int count) {
    const float share = count > 1 ? float(k) / float(count - 1) : 0.0f;
    return {0.5f + 0.3f * share, 2.0f * std::numbers::pi_v<float> * float(k) / float(count), 0.3f * std::sin(float(3 * k))};
}

/// The scene file's text that holds `robot` as `drop` places it.
inline std::string drop_scene(const std::filesystem::path& robot, const Drop& drop) {
    return robot_on_a_plane_scene(robot, drop.height + kTorsoAboveTips, drop.yaw, "drop");
}

/// Rolls the torso of a state made for a drop's scene by `drop.roll`.
inline void roll_torso(const rararerud_core::model::Model& model, rararerud_core::data::InstanceState& state,
                       const Drop& drop) {
    const auto& joints = model.components().get<rararerud_core::model::scene::LowPhyScene>().joints.joints;
    const auto ball = std::find_if(joints.begin(), joints.end(),
                                   [](const auto& j) { return j.kind == rararerud_core::model::joint::kBall; });
    // q·(sin(r/2), 0, 0, cos(r/2)), stored (x, y, z, w).
    float* q = &state.components.get_mut<rararerud_core::data::kinematics::DofKinematics>().pos.at(ball->dof_pos_index);
    const Eigen::Quaternionf roll(Eigen::AngleAxisf(drop.roll, Eigen::Vector3f::UnitX()));
    const Eigen::Quaternionf turned = Eigen::Quaternionf(q[3], q[0], q[1], q[2]) * roll;
    q[0] = turned.x(), q[1] = turned.y(), q[2] = turned.z(), q[3] = turned.w();
}

/// What a drop's steps did to T + V (`energy`).
struct DropOutcome {
    /// The step that threw, if one did.
    std::optional<int> failed;
    /// The most T + V grew in one step, and the steps it grew by more than
    /// `noticed_gain` in.
    double most_gain = 0.0;
    int noticed = 0;
    /// The most T + V stood above its value after the first step.
    double above_start = 0.0;
    /// The kinetic energy at the last step.
    double kinetic_at_end = 0.0;
    /// The fastest DOF over the run and over its last second.
    float fastest = 0.0f;
    float fastest_last_second = 0.0f;
};

/// Steps `state` for `seconds`.
inline DropOutcome run_drop(const rararerud_core::model::Model& model, rararerud_core::data::InstanceState& state,
                            float seconds, double noticed_gain) {
    using rararerud_core::data::kinematics::DofKinematics;
    const float dt = model.components().get<rararerud_core::model::options::Options>().timestep;
    const int steps = int(std::lround(seconds / dt)), last_second = steps - int(std::lround(1.0f / dt));
    DropOutcome out;
    double first = 0.0, last = 0.0;
    std::vector<float> before, still;
    for (int n = 0; n < steps; ++n) {
        before = state.components.get<DofKinematics>().vel;
        try {
            rararerud::simulator::step(model, state);
        } catch (const std::exception&) {
            out.failed = n;
            return out;
        }
        const double now = energy(model, state, before);
        still.assign(before.size(), 0.0f);
        out.kinetic_at_end = now - energy(model, state, still);
        if (n == 0) first = now;
        if (n > 0) {
            out.most_gain = std::max(out.most_gain, now - last);
            out.noticed += now - last > noticed_gain ? 1 : 0;
        }
        out.above_start = std::max(out.above_start, now - first);
        last = now;
        for (const float v : before) {
            out.fastest = std::max(out.fastest, std::fabs(v));
            if (n >= last_second) out.fastest_last_second = std::max(out.fastest_last_second, std::fabs(v));
        }
    }
    return out;
}

}  // namespace test_support::light_fingers
