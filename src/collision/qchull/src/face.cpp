/*
 * Gives half-edges checked access to their optional links, panicking on an unset one, and
 * recomputes a face's plane, centre and vertex count by walking its loop.
 */
#include "qchull/algo/face.hpp"

#include <vorrik_utils/error.hpp>

namespace qchull::algo::face {

keys::HalfEdgeKey HalfEdge::twin_key() const {
    if (!twin) vorrik_utils::panic("twin must be set");
    return *twin;
}

keys::FaceKey HalfEdge::owner_key() const {
    if (!owner_face) vorrik_utils::panic("owner_face must be set");
    return *owner_face;
}

keys::HalfEdgeKey HalfEdge::prev_key() const {
    if (!prev) vorrik_utils::panic("prev must be set");
    return *prev;
}

keys::HalfEdgeKey HalfEdge::next_key() const {
    if (!next) vorrik_utils::panic("next must be set");
    return *next;
}

namespace {

const HalfEdge& lookup(const HalfEdgeSlab& half_edges, keys::HalfEdgeKey key) {
    const HalfEdge* edge = half_edges.get(key);
    if (edge == nullptr) vorrik_utils::panic("index not found");
    return *edge;
}

}  // namespace

// Sums a triangle fan from the first tail, with w before u because loops run clockwise seen from
// outside. The square (0,0), (0,1), (1,1), (1,0) at z = 0 sums to (0,0,2): normal +z, double_area
// 2. The centre is the mean of the vertices, not the area centroid.
void Face::update_normal_and_center(const HalfEdgeSlab& half_edges, std::span<const Eigen::Vector3d> points) {
    if (mark == FaceMark::Deleted) return;
    const HalfEdge& first = lookup(half_edges, edge);
    const Eigen::Vector3d& a0 = points[first.tail];
    Eigen::Vector3d sum = Eigen::Vector3d::Zero();
    Eigen::Vector3d tails = a0;
    std::uint32_t count = 1;
    std::uint64_t previous_head = first.head;
    // A loop longer than the slab can only be a broken one; stop instead of spinning.
    for (keys::HalfEdgeKey key = first.next_key(); key != edge;) {
        const HalfEdge& current = lookup(half_edges, key);
        if (count > half_edges.size()) vorrik_utils::panic("face loop does not close");
        const Eigen::Vector3d u = points[previous_head] - a0;
        const Eigen::Vector3d w = points[current.head] - a0;
        sum += w.cross(u);
        tails += points[current.tail];
        ++count;
        previous_head = current.head;
        key = current.next_key();
    }
    const double norm = sum.norm();
    if (norm > 1e-8) {
        normal = sum / norm;
        double_area = norm;
    } else {
        // The face is too thin to give a direction, so the previous normal stays.
        // create_triangle_face relies on this to keep the normal it borrowed, and flatten skips
        // faces with zero area.
        double_area = 0.0;
    }
    vertex_count = count;
    center = tails / static_cast<double>(count);
}

}  // namespace qchull::algo::face
