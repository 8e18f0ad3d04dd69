#pragma once

// A serial chain of links from a start link (or the root) to an end link,
// with the DOFs that move it, evaluated on a world's state.

#include "rararerud_hl/model/viewer.hpp"

#include <vorrik_utils/error.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace rararerud_hl::model::chain {

using viewer::Pose;

/// Why a chain cannot be built: "Invalid chain structure: {}" or "Unsupported: {}".
class LinkChainError : public vorrik_utils::Error {
public:
    struct InvalidChainStructure {
        std::string message;
    };
    struct Unsupported {
        std::string message;
    };
    using Case = std::variant<InvalidChainStructure, Unsupported>;

    explicit LinkChainError(Case value);
    const Case& value() const noexcept { return value_; }

private:
    Case value_;
};

struct LinkChain {
    std::optional<Pose> end_effector_offset;
    std::array<std::uint64_t, 2> fingerprint{};
    std::uint64_t model_id = 0;
    /// Root side first.
    std::vector<std::uint64_t> low_links;
    std::vector<std::uint64_t> dof_pos_indices;
    /// One Jacobian column each.
    std::vector<std::uint64_t> dof_vel_indices;
    /// Apparent links from the start (or root) to the end link.
    std::vector<std::uint64_t> links;
    /// The first apparent joint of each of those links that has joints.
    std::vector<std::uint64_t> joints;

    /// The 6 × N Jacobian of the world point `point`, column by column,
    /// angular rows first, from the DOF world axes.
    static std::vector<float> get_end_point_jac(std::span<const std::uint64_t> dof_vel_indices,
                                                const Eigen::Vector3f& point, std::span<const float> dof_world_axes);
};

struct LinkChainBuilder {
    std::string end_link;
    std::optional<std::string> start_link;
    std::optional<Pose> end_effector_offset;
    const rararerud_core::model::Model& model;

    /// `LinkChainError`, or `LookupError` for an unknown name or a mocap end
    /// or start link.
    LinkChain build() const;
};

/// A chain bound to its model.
class LinkChainRef {
public:
    LinkChainRef(const LinkChain& chain, const viewer::SceneTreeViewer& viewer) : chain_(&chain), viewer_(&viewer) {}

    std::vector<float> get_dof_pos(std::span<const float> dof_pos) const;
    std::vector<float> get_joint_pos(const rararerud_core::data::InstanceState& state) const;
    std::vector<float> get_joint_vel(const rararerud_core::data::InstanceState& state) const;
    Pose get_end_link_pose(const rararerud_core::data::InstanceState& state) const;
    Pose get_end_effector_pose(const rararerud_core::data::InstanceState& state) const;
    std::pair<Eigen::Vector3f, Eigen::Vector3f> get_end_effector_vel(const rararerud_core::data::InstanceState& state) const;
    /// `point` in the end link's frame.
    std::vector<float> get_end_point_jac(const rararerud_core::data::InstanceState& state,
                                         const Eigen::Vector3f& point) const;
    std::vector<float> get_end_effector_jac(const rararerud_core::data::InstanceState& state) const;
    viewer::PluckerTransform get_base_link_transform(const rararerud_core::data::InstanceState& state) const;

private:
    std::vector<float> jacobian_at(const rararerud_core::data::InstanceState& state, const Eigen::Vector3f& point) const;

    const LinkChain* chain_;
    const viewer::SceneTreeViewer* viewer_;
};

}  // namespace rararerud_hl::model::chain
