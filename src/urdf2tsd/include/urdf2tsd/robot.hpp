#pragma once

// A URDF robot as its file states it: links, joints, materials and
// transmissions in document order, reals in double precision.

#include <Eigen/Core>

#include <array>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace urdf2tsd::urdf {

struct Pose {
    Eigen::Vector3d xyz = Eigen::Vector3d::Zero();
    /// Roll, pitch, yaw about the fixed x, y and z axes.
    Eigen::Vector3d rpy = Eigen::Vector3d::Zero();
};

struct Box {
    Eigen::Vector3d size = Eigen::Vector3d::Zero();
};
struct Cylinder {
    double radius = 0.0;
    double length = 0.0;
};
struct Capsule {
    double radius = 0.0;
    double length = 0.0;
};
struct Sphere {
    double radius = 0.0;
};
struct Mesh {
    std::string filename;
    std::optional<Eigen::Vector3d> scale;
};
using Geometry = std::variant<Box, Cylinder, Capsule, Sphere, Mesh>;

struct Material {
    std::string name;
    /// Red, green, blue, alpha.
    std::optional<std::array<double, 4>> color;
    std::optional<std::string> texture;
};

struct Visual {
    std::optional<std::string> name;
    Pose origin;
    Geometry geometry;
    std::optional<Material> material;
};

struct Collision {
    std::optional<std::string> name;
    Pose origin;
    Geometry geometry;
};

/// Mass 0 (the default) stands for no inertial data.
struct Inertial {
    Pose origin;
    double mass = 0.0;
    double ixx = 0.0, ixy = 0.0, ixz = 0.0, iyy = 0.0, iyz = 0.0, izz = 0.0;
};

struct Link {
    std::string name;
    Inertial inertial;
    std::vector<Visual> visuals;
    std::vector<Collision> collisions;
};

enum class JointType { Revolute, Continuous, Prismatic, Fixed, Floating, Planar, Spherical };

/// A joint without a `limit` element has all four at 0.
struct Limit {
    double lower = 0.0;
    double upper = 0.0;
    double effort = 0.0;
    double velocity = 0.0;
};

struct Dynamics {
    double damping = 0.0;
    double friction = 0.0;
};

struct Joint {
    std::string name;
    JointType type = JointType::Fixed;
    Pose origin;
    std::string parent;
    std::string child;
    Eigen::Vector3d axis = Eigen::Vector3d::UnitX();
    Limit limit;
    std::optional<Dynamics> dynamics;
    bool calibration = false;
    bool mimic = false;
    bool safety_controller = false;
};

struct TransmissionJoint {
    std::string name;
    std::vector<std::string> hardware_interfaces;
};

struct TransmissionActuator {
    std::string name;
    std::vector<std::string> hardware_interfaces;
    std::optional<double> mechanical_reduction;
};

struct Transmission {
    std::string name;
    std::string type;
    std::vector<TransmissionJoint> joints;
    std::vector<TransmissionActuator> actuators;
};

struct Robot {
    std::string name;
    std::vector<Link> links;
    std::vector<Joint> joints;
    std::vector<Material> materials;
    std::vector<Transmission> transmissions;
};

/// "Revolute", "Continuous", ... as messages name the type.
std::string_view type_name(JointType type);

}  // namespace urdf2tsd::urdf
