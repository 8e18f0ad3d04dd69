#pragma once

#include "rararerud_hl/type_names.hpp"

#include <tarquen_math/spatial/spatial_inertia.hpp>

#include <Eigen/Core>
#include <Eigen/Geometry>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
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

}  // namespace rararerud_hl::model::link
