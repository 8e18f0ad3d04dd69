/*
 * Creates and searches the half-edge structure of a hull: it makes seed triangles, raises a
 * triangle from the eye over a border edge, and finds the faces an eye point sees. Faces and
 * half-edges live in slabs and refer to each other by key; the face across an edge is reached
 * through the owner of its twin. The horizon search fills visible_faces and removed_edges, which
 * merging later adds to and the builder uses to clean up.
 */
#include "qchull/algo/quick_hull/final_faces.hpp"

#include <vorrik_utils/error.hpp>

namespace qchull::algo::quick_hull {

using face::Face;
using face::FaceMark;
using face::HalfEdge;
using keys::FaceKey;
using keys::HalfEdgeKey;

namespace {

// A half-edge with no links yet.
HalfEdge loose_edge(std::uint64_t tail, std::uint64_t head) {
    HalfEdge edge;
    edge.tail = tail;
    edge.head = head;
    return edge;
}

}  // namespace

void ConvexFinalFaces::not_found() { vorrik_utils::panic("index not found"); }

// The normal is (c - a) x (b - a), so a, b, c must run clockwise seen from outside. Twins stay
// unset here and have to be linked through the returned keys before anything looks across these
// edges, since twin_key panics on an unset link.
TriangleKeys ConvexFinalFaces::init_triangle_face(std::span<const Eigen::Vector3d> points, std::uint64_t a,
                                                  std::uint64_t b, std::uint64_t c) {
    const HalfEdgeKey ab = half_edges.insert(loose_edge(a, b));
    const HalfEdgeKey bc = half_edges.insert(loose_edge(b, c));
    const HalfEdgeKey ca = half_edges.insert(loose_edge(c, a));

    const Eigen::Vector3d& pa = points[a];
    const Eigen::Vector3d& pb = points[b];
    const Eigen::Vector3d& pc = points[c];
    Face triangle;
    triangle.edge = ab;
    triangle.normal = (pc - pa).cross(pb - pa).normalized();
    triangle.double_area = (pb - pa).cross(pc - pa).norm();
    triangle.center = (pa + pb + pc) / 3.0;
    triangle.vertex_count = 3;
    const FaceKey key = faces.insert(std::move(triangle));

    const HalfEdgeKey loop[3] = {ab, bc, ca};
    for (int i = 0; i < 3; ++i) {
        HalfEdge& edge = half_edge(loop[i]);
        edge.next = loop[(i + 1) % 3];
        edge.prev = loop[(i + 2) % 3];
        edge.owner_face = key;
    }
    return {key, ab, bc, ca};
}

// Reuses the horizon half-edge, with its twin in the face beyond, as the triangle's base; only the
// two sides at the eye are new and still need twins. Relinking the base breaks the loop of the
// visible face it came from, so that face can't be walked afterwards.
ConeFaceKeys ConvexFinalFaces::create_triangle_face(std::uint64_t eye, std::span<const Eigen::Vector3d> points,
                                                    HalfEdgeKey horizon_edge) {
    const HalfEdge& h = half_edge(horizon_edge);
    const std::uint64_t tail = h.tail;
    const std::uint64_t head = h.head;
    // Read now, because the loop below makes the new face the owner.
    const FaceKey old_owner = h.owner_key();

    const HalfEdgeKey to_tail = half_edges.insert(loose_edge(eye, tail));
    const HalfEdgeKey from_head = half_edges.insert(loose_edge(head, eye));

    // Loop eye -> tail -> head: normal (head - eye) x (tail - eye).
    const Eigen::Vector3d& pe = points[eye];
    const Eigen::Vector3d cross = (points[head] - pe).cross(points[tail] - pe);
    const double norm = cross.norm();
    Face triangle;
    triangle.edge = horizon_edge;
    if (norm > 1e-8) {
        triangle.normal = cross / norm;
        triangle.double_area = norm;
    } else {
        // The eye is nearly in line with the edge, so the triangle borrows the normal of the
        // visible face it replaces.
        triangle.normal = face(old_owner).normal;
        triangle.double_area = 0.0;
    }
    triangle.center = (pe + points[tail] + points[head]) / 3.0;
    triangle.vertex_count = 3;
    const FaceKey key = faces.insert(std::move(triangle));

    const HalfEdgeKey loop[3] = {to_tail, horizon_edge, from_head};
    for (int i = 0; i < 3; ++i) {
        HalfEdge& edge = half_edge(loop[i]);
        edge.next = loop[(i + 1) % 3];
        edge.prev = loop[(i + 2) % 3];
        edge.owner_face = key;
    }
    face(key).update_normal_and_center(half_edges, points);
    return {key, to_tail, from_head};
}

FaceKey ConvexFinalFaces::neighbour_face_key(HalfEdgeKey edge) const {
    const HalfEdge* found = half_edges.get(edge);
    if (found == nullptr) vorrik_utils::panic("edge must exist");
    return half_edge(found->twin_key()).owner_key();
}

NeighbourFace ConvexFinalFaces::get_neighbour_face(HalfEdgeKey edge) {
    const HalfEdge* found = half_edges.get(edge);
    if (found == nullptr) vorrik_utils::panic("edge must exist");
    const HalfEdgeKey twin = found->twin_key();
    const FaceKey owner = half_edge(twin).owner_key();
    return {twin, owner, &face(owner)};
}

// Walks each visible face from the edge it was entered by and crosses to a visible neighbour
// before going on, which is what puts the horizon in link order. An eye above only the top of a
// cube gives four horizon edges, one visible face and no removed edges. False means that a
// starting half-edge is not in the slab.
bool ConvexFinalFaces::get_horizon_edges(FaceKey face_key, std::uint64_t eye, std::span<const Eigen::Vector3d> points,
                                         HalfEdgeKey start, double tolerance, HorizonList& horizon) {
    // Depth-first with an explicit stack: the visible region can be large,
    // and the walk order must match the recursive definition.
    enum class Entered { AlreadyVisited, Pushed, Unresolved };
    horizon_stack_.clear();
    const auto enter = [&](FaceKey key, HalfEdgeKey first) {
        Face& entered = face(key);
        if (entered.visited) return Entered::AlreadyVisited;
        if (!half_edges.contains(first)) return Entered::Unresolved;
        visible_faces.push_back(key);
        entered.visited = true;
        horizon_stack_.push_back({key, first, first, false});
        return Entered::Pushed;
    };

    if (enter(face_key, start) == Entered::Unresolved) return false;
    const Eigen::Vector3d& eye_point = points[eye];
    while (!horizon_stack_.empty()) {
        HorizonFrame& frame = horizon_stack_.back();
        // The two keys are equal both before the first step and after a full turn; started tells
        // these apart.
        if (frame.started && frame.current == frame.start) {
            horizon_stack_.pop_back();
            continue;
        }
        const HalfEdgeKey g = frame.current;
        frame.started = true;
        HalfEdge& edge = half_edge(g);
        // Stored before a neighbour is entered, so this face resumes past g once the neighbour is
        // done, and frame is not touched after the push.
        frame.current = edge.next_key();
        if (edge.visited) continue;
        const NeighbourFace neighbour = get_neighbour_face(g);
        // A face level with the eye within tolerance counts as unseen; the cone triangle beside it
        // can be merged with it later.
        if (neighbour.face->height(eye_point) > tolerance) {
            removed_edges.push_back(g);
            removed_edges.push_back(neighbour.twin);
            edge.visited = true;
            half_edge(neighbour.twin).visited = true;
            if (enter(neighbour.face_key, neighbour.twin) == Entered::Unresolved) return false;
        } else {
            horizon.push_back(g);
        }
    }
    return true;
}

}  // namespace qchull::algo::quick_hull
