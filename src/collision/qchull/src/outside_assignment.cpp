/*
 * Sorts points onto candidate hull faces in bulk. Loading fills one array per plane component,
 * assigning cuts the id list into chunks that fit the fixed scratch arrays, and a chunk is
 * measured against every loaded plane before its ids are appended to the winning faces. An assign
 * call works with the planes of the latest load, and a point that is above no plane by more than
 * the tolerance is appended nowhere.
 */
#include "outside_assignment.hpp"

#include <algorithm>
#include <limits>

namespace qchull::algo::quick_hull::detail {

namespace {

// Marks a point that has no candidate yet; it cannot be mistaken for an index k, which stays below
// faces_.size().
constexpr std::uint64_t kNoFace = std::numeric_limits<std::uint64_t>::max();

}  // namespace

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

void OutsideAssignment::assign(std::span<const std::uint64_t> point_ids, std::span<const Eigen::Vector3d> points,
                               double tolerance) {
    for (std::size_t first = 0; first < point_ids.size(); first += kChunk) {
        assign_chunk(point_ids.subspan(first, std::min(kChunk, point_ids.size() - first)), points, tolerance);
    }
}

void OutsideAssignment::assign_chunk(std::span<const std::uint64_t> point_ids, std::span<const Eigen::Vector3d> points,
                                     double tolerance) {
    const std::size_t count = point_ids.size();
    for (std::size_t i = 0; i < count; ++i) {
        const Eigen::Vector3d& point = points[point_ids[i]];
        x_[i] = point.x();
        y_[i] = point.y();
        z_[i] = point.z();
        best_[i] = kNoFace;
        best_height_[i] = 0.0;
    }
    // Candidates outermost, in order, so that each point keeps the first of
    // equally low ones; the inner loop runs over points and vectorizes.
    for (std::size_t k = 0; k < faces_.size(); ++k) {
        const double cx = center_x_[k];
        const double cy = center_y_[k];
        const double cz = center_z_[k];
        const double nx = normal_x_[k];
        const double ny = normal_y_[k];
        const double nz = normal_z_[k];
        for (std::size_t i = 0; i < count; ++i) {
            // Same terms in the same order as Face::height.
            const double height = (x_[i] - cx) * nx + (y_[i] - cy) * ny + (z_[i] - cz) * nz;
            // The kNoFace test lets the first plane above the tolerance win although the stored
            // height is still 0. With tolerance 0.1 and heights 0.5, 0.05, 0.3, 0.3 the best index
            // goes 0, 0, 2, 2. A NaN height fails the first comparison and selects nothing. The
            // bitwise operators evaluate both sides, which keeps the loop body free of branches.
            const bool lower = (height > tolerance) & ((best_[i] == kNoFace) | (height < best_height_[i]));
            best_[i] = lower ? k : best_[i];
            best_height_[i] = lower ? height : best_height_[i];
        }
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (best_[i] != kNoFace) faces_[best_[i]]->outside_points.push_back(point_ids[i]);
    }
}

}  // namespace qchull::algo::quick_hull::detail
