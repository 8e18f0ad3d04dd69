#include "outside_assignment.hpp"

namespace qchull::algo::quick_hull::detail {

void OutsideAssignment::load(ConvexFinalFaces& hull, std::span<const keys::FaceKey> candidates) {
    faces_.clear();
    center_x_.clear();
    center_y_.clear();
    center_z_.clear();
    normal_x_.clear();
    normal_y_.clear();
    normal_z_.clear();
    for (const keys::FaceKey key : candidates) {
        face::Face& candidate = hull.face(key);
        if (candidate.mark == face::FaceMark::Deleted) continue;
        faces_.push_back(&candidate);
        center_x_.push_back(candidate.center.x());
        center_y_.push_back(candidate.center.y());
        center_z_.push_back(candidate.center.z());
        normal_x_.push_back(candidate.normal.x());
        normal_y_.push_back(candidate.normal.y());
        normal_z_.push_back(candidate.normal.z());
    }
}

void OutsideAssignment::assign(std::uint64_t point, std::span<const Eigen::Vector3d> points, double tolerance) {
    const Eigen::Vector3d& p = points[point];
    const std::size_t count = faces_.size();
    heights_.resize(count);
    // Same terms in the same order as Face::height; kept apart from the
    // selection below so that it vectorizes.
    for (std::size_t k = 0; k < count; ++k) {
        heights_[k] = (p.x() - center_x_[k]) * normal_x_[k] + (p.y() - center_y_[k]) * normal_y_[k] +
                      (p.z() - center_z_[k]) * normal_z_[k];
    }
    std::size_t best = count;
    double best_height = 0.0;
    // Without branches: which candidate wins is hard to predict.
    for (std::size_t k = 0; k < count; ++k) {
        const double height = heights_[k];
        const bool lower = (height > tolerance) & ((best == count) | (height < best_height));
        best = lower ? k : best;
        best_height = lower ? height : best_height;
    }
    if (best != count) faces_[best]->outside_points.push_back(point);
}

void OutsideAssignment::assign_all(std::span<const std::uint64_t> point_ids, std::span<const Eigen::Vector3d> points,
                                   double tolerance) {
    // The ids jump around the point array; fetch a few ahead.
    constexpr std::size_t kAhead = 8;
    for (std::size_t i = 0; i < point_ids.size(); ++i) {
        if (i + kAhead < point_ids.size()) __builtin_prefetch(points[point_ids[i + kAhead]].data());
        assign(point_ids[i], points, tolerance);
    }
}

}  // namespace qchull::algo::quick_hull::detail
