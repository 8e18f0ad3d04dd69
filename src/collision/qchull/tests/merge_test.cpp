/*
 * Tests face merging directly on a small pyramid, without building a hull from a cloud. Each test
 * puts a base cut into triangles in front of the four sides, links the half-edges into a closed
 * mesh and calls do_adjacent_merge or opp_face_distance on a base face. The base triangles are
 * coplanar and must merge, while the sides meet them at clear angles and must stay. The half-edge
 * loop of the surviving face is then walked to check its links.
 */
#include "qchull/algo/quick_hull/final_faces.hpp"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <set>
#include <vector>

namespace qh = qchull::algo::quick_hull;
using qchull::algo::face::Face;
using qchull::algo::face::FaceMark;
using qchull::keys::FaceKey;
using qchull::keys::HalfEdgeKey;

namespace {

// Square base A B C D in z = 0 with outward normal -z, apex E above.
const std::vector<Eigen::Vector3d> kPoints = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0.5, 0.5, 1}, {0.5, 0.5, 0}};
// Indices into kPoints; O is the centre of the base.
enum : std::uint64_t { A, B, C, D, E, O };
// Loops run clockwise seen from outside: A, B, C turns counter-clockwise from above, yet the base
// normal is -z. Each side holds a base edge reversed, such as B -> A against A -> B, so that twins
// can be found.
const std::vector<std::array<std::uint64_t, 3>> kSides = {{B, A, E}, {C, B, E}, {D, C, E}, {A, D, E}};

// Inserts the triangles and makes every half-edge the twin of its reverse.
std::vector<FaceKey> build_closed(qh::ConvexFinalFaces& hull,
                                  const std::vector<std::array<std::uint64_t, 3>>& triangles) {
    std::vector<FaceKey> faces;
    std::map<std::pair<std::uint64_t, std::uint64_t>, HalfEdgeKey> edges;
    for (const auto& t : triangles) {
        // Faces are returned in the order of the triangles, which lets tests address them by
        // position.
        const qh::TriangleKeys keys = hull.init_triangle_face(kPoints, t[0], t[1], t[2]);
        faces.push_back(keys.face);
        for (const HalfEdgeKey key : {keys.ab, keys.bc, keys.ca}) {
            edges[{hull.half_edge(key).tail, hull.half_edge(key).head}] = key;
        }
    }
    // Twins are linked in a second pass, since the reverse of an edge may belong to a later
    // triangle. On an open mesh `at` throws.
    for (const auto& [ends, key] : edges) hull.half_edge(key).twin = edges.at({ends.second, ends.first});
    return faces;
}

// Follows next links from the face's first edge and checks on the way that previous links, owner
// and twins agree. The limit of 16 ends the walk if broken links never lead back to the start.
std::vector<std::uint64_t> loop_tails(const qh::ConvexFinalFaces& hull, FaceKey face) {
    std::vector<std::uint64_t> tails;
    const HalfEdgeKey first = hull.face(face).edge;
    HalfEdgeKey key = first;
    do {
        const auto& edge = hull.half_edge(key);
        tails.push_back(edge.tail);
        EXPECT_EQ(hull.half_edge(edge.next_key()).prev_key(), key);
        EXPECT_EQ(edge.owner_key(), face);
        EXPECT_EQ(hull.half_edge(edge.twin_key()).twin_key(), key);
        key = edge.next_key();
    } while (key != first && tails.size() < 16);
    return tails;
}

// A merge may change which edge a loop starts from, so loops are compared from their smallest
// vertex: C, D, A, B becomes A, B, C, D. The direction is kept.
std::vector<std::uint64_t> rotated_to_min(std::vector<std::uint64_t> loop) {
    std::rotate(loop.begin(), std::min_element(loop.begin(), loop.end()), loop.end());
    return loop;
}

constexpr double kTolerance = 1e-12;

}  // namespace

TEST(FaceMerge, TwoCoplanarTrianglesBecomeOneQuadrilateral) {
    qh::ConvexFinalFaces hull;
    auto triangles = kSides;
    // Placed in front, the base triangles are faces 0 and 1 and the sides start at 2.
    triangles.insert(triangles.begin(), {{A, B, C}, {A, C, D}});
    const std::vector<FaceKey> faces = build_closed(hull, triangles);
    const FaceKey first = faces[0];

    EXPECT_EQ(hull.do_adjacent_merge(first, qh::MergeMode::NonConvexWrtLargerFace, kTolerance, kPoints),
              qh::MergeResult::Merged);
    // The absorbed face is marked and listed, and can still be looked up by its key.
    EXPECT_EQ(hull.face(faces[1]).mark, FaceMark::Deleted);
    EXPECT_TRUE(hull.visible_faces.contains(faces[1]));
    // Both halves of the shared diagonal, A -> C and C -> A.
    EXPECT_EQ(hull.removed_edges.size(), 2u);
    const Face& merged = hull.face(first);
    EXPECT_EQ(merged.vertex_count, 4u);
    // Each triangle brings a doubled area of 1.
    EXPECT_NEAR(merged.double_area, 2.0, 1e-12);
    EXPECT_TRUE(merged.normal.isApprox(Eigen::Vector3d(0, 0, -1)));
    EXPECT_EQ(rotated_to_min(loop_tails(hull, first)), (std::vector<std::uint64_t>{A, B, C, D}));

    // The remaining edges are clearly convex: nothing more to merge, and no face marked non-convex.
    EXPECT_EQ(hull.do_adjacent_merge(first, qh::MergeMode::NonConvexWrtLargerFace, kTolerance, kPoints),
              qh::MergeResult::NoMerge);
    EXPECT_EQ(hull.face(first).mark, FaceMark::Active);
    for (std::size_t i = 2; i < faces.size(); ++i) {
        EXPECT_EQ(hull.do_adjacent_merge(faces[i], qh::MergeMode::NonConvexBoth, kTolerance, kPoints),
                  qh::MergeResult::NoMerge);
    }
}

TEST(FaceMerge, CoplanarFanAroundAVertexBecomesOnePolygon) {
    qh::ConvexFinalFaces hull;
    auto triangles = kSides;
    triangles.insert(triangles.begin(), {{A, B, O}, {B, C, O}, {C, D, O}, {D, A, O}});
    const std::vector<FaceKey> faces = build_closed(hull, triangles);

    int merges = 0;
    qh::MergeResult result;
    // Each merge changes the loop of face 0, so the call is repeated until no neighbour qualifies.
    while ((result = hull.do_adjacent_merge(faces[0], qh::MergeMode::NonConvexWrtLargerFace, kTolerance, kPoints)) ==
           qh::MergeResult::Merged) {
        ++merges;
    }
    EXPECT_EQ(result, qh::MergeResult::NoMerge);
    // Three neighbours have to go; a bound of two allows for a merge that takes in more than one
    // of them.
    EXPECT_GE(merges, 2);
    for (int i = 1; i < 4; ++i) EXPECT_EQ(hull.face(faces[i]).mark, FaceMark::Deleted) << i;
    for (std::size_t i = 4; i < faces.size(); ++i) EXPECT_NE(hull.face(faces[i]).mark, FaceMark::Deleted);

    // The centre vertex is gone: the face is the square, and its edges are the sides' twins.
    for (const HalfEdgeKey key : hull.removed_edges) hull.half_edges.remove(key);
    const Face& merged = hull.face(faces[0]);
    // The walk comes after the removed half-edges have left the store, so the loop has to close
    // through the remaining ones.
    EXPECT_EQ(rotated_to_min(loop_tails(hull, faces[0])), (std::vector<std::uint64_t>{A, B, C, D}));
    EXPECT_EQ(merged.vertex_count, 4u);
    EXPECT_NEAR(merged.double_area, 2.0, 1e-12);
    EXPECT_TRUE(merged.center.isApprox(Eigen::Vector3d(0.5, 0.5, 0)));
}

TEST(FaceMerge, OppFaceDistanceMeasuresTheNeighbourCentreAboveTheFace) {
    qh::ConvexFinalFaces hull;
    auto triangles = kSides;
    triangles.insert(triangles.begin(), {{A, B, C}, {A, C, D}});
    const std::vector<FaceKey> faces = build_closed(hull, triangles);
    const HalfEdgeKey ab = hull.face(faces[0]).edge;  // A -> B, across from side (B, A, E)
    // Side centre (0.5, 1/6, 1/3) against the base plane z = 0 with normal -z.
    EXPECT_NEAR(hull.opp_face_distance(ab), -1.0 / 3.0, 1e-12);
    // Two steps along the triangle lead from A -> B over B -> C to C -> A, whose twin belongs to
    // the coplanar triangle A, C, D. Its centre lies in the base plane, hence distance 0.
    const HalfEdgeKey ca = hull.half_edge(hull.half_edge(ab).next_key()).next_key();
    EXPECT_NEAR(hull.opp_face_distance(ca), 0.0, 1e-12);
}
