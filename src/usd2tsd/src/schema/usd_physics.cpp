/*
 * Converts authored mass properties and scene settings into descriptor values. Each value is
 * checked on its own, and an unusable one is left unset or replaced by a fallback instead of
 * raising an error. Both functions read optional records and share the length below which a vector
 * or quaternion counts as having no direction.
 */
#include "usd2tsd/schema/usd_physics.hpp"

#include <Eigen/Geometry>

#include <cmath>

namespace usd2tsd::schema::usd_physics {

namespace {
constexpr double kMinLength = 1.1920929e-7;
constexpr double kEarthGravity = 9.81;  // m/s²
/// What a stage that does not author `metersPerUnit` is measured in: centimetres.
constexpr double kFallbackMetersPerUnit = 0.01;
}

tarquen_scene_descriptor::physics::Inertia link_inertia(const tarquen_usd_scene::UsdPhysicsBody& record) {
    tarquen_scene_descriptor::physics::Inertia inertia;
    if (!record.mass) return inertia;
    const auto& block = *record.mass;
    if (block.mass) {
        // The check follows the cast, so a mass such as 1e-50, which becomes zero as a float, is
        // dropped too.
        const auto mass = static_cast<float>(*block.mass);
        if (std::isfinite(mass) && mass > 0.0f) inertia.mass = mass;
    }
    if (block.center_of_mass) {
        const auto& c = *block.center_of_mass;
        inertia.pos = Eigen::Vector3d(c[0], c[1], c[2]).cast<float>();
    }
    if (block.diagonal_inertia) {
        const Eigen::Vector3f d = Eigen::Vector3d((*block.diagonal_inertia)[0], (*block.diagonal_inertia)[1],
                                                  (*block.diagonal_inertia)[2])
                                      .cast<float>();
        // The three moments stand or fall together: (1, 0, 1) leaves both the moments and the
        // orientation unset.
        if (d.allFinite() && (d.array() > 0.0f).all()) {
            inertia.diag_inertia = d;
            // Identity stays in place when the axes are unauthored, too short or not finite.
            Eigen::Quaternionf orientation = Eigen::Quaternionf::Identity();
            if (block.principal_axes) {
                const auto& q = *block.principal_axes;
                const Eigen::Vector4d wxyz(q[0], q[1], q[2], q[3]);
                // The quaternion is stored w first and need not be unit: (0, 0, 0, 2) becomes (0,
                // 0, 0, 1).
                const double length = wxyz.norm();
                if (std::isfinite(length) && length > kMinLength)
                    orientation = Eigen::Quaternionf(static_cast<float>(q[0] / length), static_cast<float>(q[1] / length),
                                                     static_cast<float>(q[2] / length), static_cast<float>(q[3] / length));
            }
            inertia.orientation = orientation;
        }
    }
    return inertia;
}

void collect_physics_scene(const tarquen_usd_scene::UsdSceneData& scene_data, tarquen_scene_descriptor::World& world) {
    // Without a physics scene the world keeps its own time step and gravity.
    if (!scene_data.physics_scene) return;
    const auto& scene = *scene_data.physics_scene;
    auto& option = world.simulate_option;
    if (scene.time_steps_per_second) {
        const auto rate = static_cast<float>(*scene.time_steps_per_second);
        // A rate of 120 gives a step of 1/120 s; zero, negative or non-finite rates keep the
        // existing step.
        if (std::isfinite(rate) && rate > 0.0f) option.timestep = 1.0f / rate;
    }
    // Unauthored, or negative as the schema's fallback is, the magnitude is
    // Earth gravity in the stage's units; so is one that is not a number.
    const double meters_per_unit =
        scene_data.meters_per_unit && std::isfinite(*scene_data.meters_per_unit) && *scene_data.meters_per_unit > 0.0
            ? *scene_data.meters_per_unit
            : kFallbackMetersPerUnit;
    // At 0.01 metres per unit this is 981 units/s².
    double magnitude = kEarthGravity / meters_per_unit;
    // Zero is accepted and means no gravity.
    if (scene.gravity_magnitude && std::isfinite(*scene.gravity_magnitude) && *scene.gravity_magnitude >= 0.0)
        magnitude = *scene.gravity_magnitude;
    Eigen::Vector3d direction;
    bool authored = false;
    if (scene.gravity_direction) {
        const auto& d = *scene.gravity_direction;
        direction = Eigen::Vector3d(d[0], d[1], d[2]);
        const double length = direction.norm();
        if (std::isfinite(length) && length > kMinLength) {
            direction /= length;
            authored = true;
        }
    }
    // Gravity points down the up axis, and an axis other than X or Z is treated as Y.
    if (!authored) {
        if (scene_data.up_axis == "X")
            direction = Eigen::Vector3d(-1, 0, 0);
        else if (scene_data.up_axis == "Z")
            direction = Eigen::Vector3d(0, 0, -1);
        else
            direction = Eigen::Vector3d(0, -1, 0);
    }
    const Eigen::Vector3d gravity = direction * magnitude;
    option.gravity = std::array<float, 3>{static_cast<float>(gravity.x()), static_cast<float>(gravity.y()),
                                          static_cast<float>(gravity.z())};
}

}  // namespace usd2tsd::schema::usd_physics
