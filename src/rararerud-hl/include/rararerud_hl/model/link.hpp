#pragma once

#include "rararerud_hl/type_names.hpp"

#include <tarquen_math/spatial/spatial_inertia.hpp>
#include <tarquen_math/spatial/transform.hpp>

#include <Eigen/Core>
#include <Eigen/Geometry>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace rararerud_hl::model::link {

/// A run of entries in one of the apparent model's lists.
struct IndexRange {
    std::size_t first = 0;
    std::size_t count = 0;

    friend bool operator==(const IndexRange&, const IndexRange&) = default;
};

/// One link as the scene declares it.
struct ApparentLink {
    std::optional<std::size_t> parent;
    /// The link's joints in the apparent joint list; none without joints.
    std::optional<IndexRange> joints;
    /// In declaration order.
    std::vector<std::size_t> children;
    /// Indices into the apparent geometry list.
    std::vector<std::size_t> geoms;
    std::optional<std::string> name;
    /// Pose in the parent frame.
    Eigen::Quaternionf local_rotation = Eigen::Quaternionf::Identity();
    /// The owning apparent body.
    std::size_t body = 0;
    Eigen::Vector3f local_translation = Eigen::Vector3f::Zero();
    float gravcomp = 0.0f;
    bool disable_self_collision = false;
};

/// The inertia of every apparent link about its origin, before links are
/// merged (a model component; a world's own copy holds its overrides).
struct ApparentLinkInertias {
    static constexpr std::string_view kTypeName = type_names::kApparentLinkInertias;

    std::vector<tarquen_math::spatial::spatial_inertia::RigidBodyInertia> inertias;
};

/// A pose: a unit quaternion and a position.
struct Pose {
    Eigen::Quaternionf rotation = Eigen::Quaternionf::Identity();
    Eigen::Vector3f translation = Eigen::Vector3f::Zero();

    /// `other` given in this pose's frame, expressed in the outer frame.
    Pose compose(const Pose& other) const {
        return {rotation * other.rotation, translation + rotation * other.translation};
    }
    Pose inverse() const {
        const Eigen::Quaternionf inv = rotation.conjugate();
        return {inv, -(inv * translation)};
    }
    /// The Plücker transform into this pose's frame.
    tarquen_math::spatial::transform::PluckerTransform to_transform() const {
        return tarquen_math::spatial::transform::PluckerTransform::from_pose(rotation, translation);
    }
};

/// The world pose of every apparent link in the scene's configuration (a
/// model component). Entry i is link i; the world itself is the identity.
struct InitialLinkWorldPoses {
    static constexpr std::string_view kTypeName = type_names::kInitialLinkWorldPoses;

    std::vector<Pose> poses;
};

/// Where an apparent link lives in the low-level tree.
struct LowLinkMap {
    /// The run of low-level links that carry the link's joints; the link's
    /// frame is that of the last one.
    struct Link {
        std::uint64_t first = 0;
        std::uint64_t count = 0;
    };
    /// A mocap body.
    struct Mocap {
        std::uint64_t index = 0;
    };

    std::variant<Link, Mocap> target;
    /// Places the link's frame in the low-level frame: the link's world
    /// transform is `offset` applied after the low-level one.
    std::optional<tarquen_math::spatial::transform::PluckerTransform> offset;

    /// A point of the link's frame in the low-level frame.
    Eigen::Vector3f transform_point_to_low(const Eigen::Vector3f& point) const {
        if (!offset) return point;
        return offset->rotation.transpose() * point + offset->translation;
    }
};

}  // namespace rararerud_hl::model::link
