#pragma once

#include "qchull/algo/quick_hull/final_faces.hpp"

#include <Eigen/Dense>

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace qchull::algo::quick_hull::detail {

/// The planes of the candidate faces of one round of point assignment, copied
/// side by side so that points are measured against them without face
/// lookups, many points at a time. Holds face pointers: the hull must not gain
/// faces while it is used.
class OutsideAssignment {
public:
    /// Takes the candidates in order, skipping deleted faces.
    void load(ConvexFinalFaces& hull, std::span<const keys::FaceKey> candidates);

    /// Adds each point, in order, to the outside set of the candidate face it
    /// lies lowest above (the first such candidate on ties), among those it is
    /// more than `tolerance` above.
    void assign(std::span<const std::uint64_t> point_ids, std::span<const Eigen::Vector3d> points, double tolerance);

private:
    static constexpr std::size_t kChunk = 256;

    void assign_chunk(std::span<const std::uint64_t> point_ids, std::span<const Eigen::Vector3d> points,
                      double tolerance);

    std::vector<face::Face*> faces_;
    std::vector<double> center_x_;
    std::vector<double> center_y_;
    std::vector<double> center_z_;
    std::vector<double> normal_x_;
    std::vector<double> normal_y_;
    std::vector<double> normal_z_;

    // Per point of the chunk: its coordinates, best candidate so far and its height.
    std::array<double, kChunk> x_{};
    std::array<double, kChunk> y_{};
    std::array<double, kChunk> z_{};
    std::array<std::uint64_t, kChunk> best_{};
    std::array<double, kChunk> best_height_{};
};

}  // namespace qchull::algo::quick_hull::detail
