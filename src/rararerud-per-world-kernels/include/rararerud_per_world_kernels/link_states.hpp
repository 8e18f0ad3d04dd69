#pragma once

// Rows of link records for many links of one world: poses, rotation
// matrices, velocities and full states, in world axes.

#include <rararerud_core/data/instance_state.hpp>
#include <rararerud_hl/model/viewer.hpp>
#include <vorrik_utils/error.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace rararerud_py::kernels {

enum class LinkRecord : std::uint8_t {
    /// x, y, z, qx, qy, qz, qw
    Pose,
    /// x, y, z
    Position,
    /// qx, qy, qz, qw
    Rotation,
    /// R row by row, R taking link axes to world axes
    RotationMat,
    /// vx, vy, vz
    LinearVel,
    /// wx, wy, wz
    AngularVel,
    /// linear, then angular
    Velocity,
    /// pose, then linear and angular velocity
    State,
};

constexpr std::size_t record_width(LinkRecord record) {
    switch (record) {
        case LinkRecord::Pose: return 7;
        case LinkRecord::RotationMat: return 9;
        case LinkRecord::Rotation: return 4;
        case LinkRecord::Position:
        case LinkRecord::LinearVel:
        case LinkRecord::AngularVel: return 3;
        case LinkRecord::Velocity: return 6;
        case LinkRecord::State: return 13;
    }
    return 0;
}

/// A link list entry at or beyond the link count.
class LinkIndexOutOfRange : public vorrik_utils::Error {
public:
    using vorrik_utils::Error::Error;
};

/// Every link in order without a list; otherwise the list unchanged, repeats
/// kept. "link index {} is out of range (num_links = {})" for the first entry
/// not below `num_links`.
std::vector<std::uint64_t> resolve_link_indices(std::size_t num_links,
                                                const std::optional<std::vector<std::uint64_t>>& indices);

/// Writes one record per listed link into `row` (record m for entry m); the
/// row holds exactly `links.size() * record_width(record)` floats.
void write_link_records(LinkRecord record, const rararerud_hl::model::viewer::SceneTreeViewer& viewer,
                        std::span<const std::uint64_t> links, const rararerud_core::data::InstanceState& world,
                        std::span<float> row);

}  // namespace rararerud_py::kernels
