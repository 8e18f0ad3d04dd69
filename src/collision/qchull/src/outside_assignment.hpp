#pragma once

#include "qchull/algo/quick_hull/final_faces.hpp"

#include <Eigen/Dense>

#include <cstdint>
#include <span>
#include <vector>

namespace qchull::algo::quick_hull::detail {

/// The planes of the candidate faces of one round of point assignment, copied
/// side by side so that each point is measured against them without a face
/// lookup. Holds face pointers: the hull must not gain faces while it is used.
class OutsideAssignment {
public:
    /// Takes the candidates in order, skipping deleted faces.
    void load(ConvexFinalFaces& hull, std::span<const keys::FaceKey> candidates);

    /// Adds `point` to the outside set of the candidate face it lies lowest
    /// above (the first such candidate on ties), among those it is more than
    /// `tolerance` above.
    void assign(std::uint64_t point, std::span<const Eigen::Vector3d> points, double tolerance);

    /// `assign` for each of `point_ids` in order.
    void assign_all(std::span<const std::uint64_t> point_ids, std::span<const Eigen::Vector3d> points,
                    double tolerance);

private:
    std::vector<double> heights_;
    std::vector<face::Face*> faces_;
    std::vector<double> center_x_;
    std::vector<double> center_y_;
    std::vector<double> center_z_;
    std::vector<double> normal_x_;
    std::vector<double> normal_y_;
    std::vector<double> normal_z_;
};

}  // namespace qchull::algo::quick_hull::detail
