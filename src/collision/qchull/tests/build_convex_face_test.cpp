/*
 * Exercises build_convex_face through its three outcomes: rejected input, complete hulls and hulls
 * stopped by the face limit. Helpers collect live faces and used vertices by scanning slots, so
 * the checks do not depend on where a face or edge is stored. Small shapes with known geometry pin
 * down normals, areas and merging, a random cloud covers the limit, and a mirror-symmetric shape
 * fixes the tie rules.
 */
#include "hull_checks.hpp"

#include "qchull/algo/quick_hull/build.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace qh = qchull::algo::quick_hull;
using qchull::algo::face::Face;
using qchull::algo::face::FaceMark;
using qchull_test::cube_corners;
using qchull_test::default_params;
using State = qh::ConvexHullConstructState;

namespace {

// The pointers lead into the hull, so they are usable only while it lives and its faces are not
// changed. Vacant slots give no key and are skipped.
std::vector<const Face*> live_faces(const qh::ConvexFinalFaces& hull) {
    std::vector<const Face*> faces;
    for (std::size_t slot = 0; slot < hull.faces.slot_count(); ++slot) {
        if (const auto key = hull.faces.key_at(slot)) faces.push_back(&hull.face(*key));
    }
    return faces;
}

// Gathers the tail of every stored half-edge; the set folds together the edges that leave the same
// vertex, leaving one index per hull vertex in use.
std::set<std::uint64_t> vertices(const qh::ConvexFinalFaces& hull) {
    std::set<std::uint64_t> used;
    for (std::size_t slot = 0; slot < hull.half_edges.slot_count(); ++slot) {
        if (const auto key = hull.half_edges.key_at(slot)) used.insert(hull.half_edge(*key).tail);
    }
    return used;
}

// Returns a reference into the outcome, so callers keep the outcome in a named variable; a
// temporary would leave the reference dangling. Throwing ends the test at once, where continuing
// would dereference null.
const qh::ConvexFinalFaces& complete_faces(const qh::FaceBuildOutcome& outcome) {
    const auto* complete = std::get_if<qh::Complete>(&outcome);
    if (complete == nullptr) throw std::runtime_error("build did not complete");
    return complete->faces;
}

}  // namespace

TEST(BuildConvexFace, RejectsInputsWithoutAnInitialTetrahedron) {
    using V = Eigen::Vector3d;
    // The cases stop the seed at successive steps: too few points, no distinct pair, all points on
    // one line, all in one plane. In the last case the coordinates reach 1, 1 and 1e-14, so the
    // automatic flatness tolerance is about 1.39e-13, above the 1e-14 by which the fourth point
    // leaves the plane.
    const std::vector<std::pair<std::vector<V>, State>> cases = {
        {{}, State::PointCountLessThanFour},
        {{V(0, 0, 0), V(1, 0, 0), V(0, 1, 0)}, State::PointCountLessThanFour},
        {{V(2, 2, 2), V(2, 2, 2), V(2, 2, 2), V(2, 2, 2)}, State::VolumeTooSmall},
        {{V(0, 0, 0), V(1, 1, 1), V(2, 2, 2), V(3, 3, 3), V(-1, -1, -1)}, State::VolumeTooSmall},
        {{V(0, 0, 0), V(1, 0, 0), V(0, 1, 0), V(1, 1, 0), V(0.5, 0.2, 0)}, State::VolumeTooSmall},
        // Fourth point closer to the plane than the flatness tolerance.
        {{V(0, 0, 0), V(1, 0, 0), V(0, 1, 0), V(0.3, 0.3, 1e-14)}, State::VolumeTooSmall},
    };
    for (const auto& [points, state] : cases) {
        const qh::FaceBuildOutcome outcome = qh::build_convex_face(points, default_params());
        const auto* rejected = std::get_if<qh::Rejected>(&outcome);
        ASSERT_NE(rejected, nullptr) << points.size();
        EXPECT_EQ(rejected->state, state) << points.size();
    }
}

TEST(BuildConvexFace, RegularTetrahedronNormalsPointAwayFromOppositeVertex) {
    const std::vector<Eigen::Vector3d> points = {{1, 1, 1}, {1, -1, -1}, {-1, 1, -1}, {-1, -1, 1}};
    const qh::FaceBuildOutcome outcome = qh::build_convex_face(points, default_params());
    const qh::ConvexFinalFaces& hull = complete_faces(outcome);
    const auto faces = live_faces(hull);
    ASSERT_EQ(faces.size(), 4u);
    std::set<std::uint64_t> opposite;
    for (const Face* face : faces) {
        EXPECT_EQ(face->vertex_count, 3u);
        EXPECT_EQ(face->mark, FaceMark::Active);
        // The opposite vertex of a regular tetrahedron centred at the origin is -3x the face centre.
        for (std::uint64_t i = 0; i < 4; ++i) {
            // Matches the face to the vertex it does not touch. Collecting the matches in a set
            // shows that the four faces have four different opposite vertices, which a repeated
            // face would not give.
            if ((points[i] + 3.0 * face->center).norm() < 1e-12) {
                opposite.insert(i);
                // The opposite vertex lies 4 / sqrt(3), about 2.31, below the face, so -1 leaves
                // ample room for rounding.
                EXPECT_LT(face->height(points[i]), -1.0);
            }
        }
        // The edges have length 2 * sqrt(2); an equilateral triangle has twice the area sqrt(3) /
        // 2 * 8 = 6.93.
        EXPECT_NEAR(face->double_area, std::sqrt(3.0) / 2.0 * 8.0, 1e-12);
    }
    EXPECT_EQ(opposite.size(), 4u);
}

TEST(BuildConvexFace, CubeCornersMergeIntoSixQuadrilaterals) {
    const auto points = cube_corners(2.0);
    const qh::FaceBuildOutcome outcome = qh::build_convex_face(points, default_params());
    const qh::ConvexFinalFaces& hull = complete_faces(outcome);
    const auto faces = live_faces(hull);
    ASSERT_EQ(faces.size(), 6u);
    std::set<std::pair<int, int>> directions;
    for (const Face* face : faces) {
        EXPECT_EQ(face->vertex_count, 4u);
        EXPECT_NEAR(face->double_area, 8.0, 1e-12);
        for (int axis = 0; axis < 3; ++axis) {
            if (std::abs(face->normal[axis]) > 0.5) {
                // Axis and sign together name one side of the cube, so six entries mean that no
                // side is missing or doubled.
                directions.insert({axis, face->normal[axis] > 0 ? 1 : -1});
                EXPECT_NEAR(std::abs(face->normal[axis]), 1.0, 1e-12);
                // The cube spans 0 to 2 on each axis, which puts the centre of a side at 2 for a
                // positive normal and at 0 for a negative one.
                EXPECT_NEAR(face->center[axis], face->normal[axis] > 0 ? 2.0 : 0.0, 1e-12);
            }
        }
    }
    EXPECT_EQ(directions.size(), 6u);
    // Six faces with four edges each; edges left over from merged triangles would raise the count.
    EXPECT_EQ(hull.half_edges.size(), 24u);
}

TEST(BuildConvexFace, InteriorAndDuplicatePointsNeverBecomeVertices) {
    auto points = cube_corners();
    points.emplace_back(0.5, 0.5, 0.5);
    // The corners hold indices 0 to 7 and the centre 8, so the copies get 9 to 16. A hull may use
    // either index of a corner, which is why the coordinates are compared further down.
    for (int i = 0; i < 8; ++i) points.push_back(points[i]);
    const qh::FaceBuildOutcome outcome = qh::build_convex_face(points, default_params());
    const qh::ConvexFinalFaces& hull = complete_faces(outcome);
    EXPECT_EQ(live_faces(hull).size(), 6u);
    // One copy of each corner (the later copy wins equal eye heights), never the centre.
    const auto used = vertices(hull);
    EXPECT_EQ(used.size(), 8u);
    EXPECT_EQ(used.count(8), 0u);
    std::set<std::tuple<double, double, double>> corners;
    for (const std::uint64_t index : used) corners.insert({points[index].x(), points[index].y(), points[index].z()});
    EXPECT_EQ(corners.size(), 8u);
}

TEST(BuildConvexFace, FaceLimitStopsBeforeTheExpansionThatWouldExceedIt) {
    const auto points = qchull_test::random_cloud(500, 7);
    auto params = default_params();
    params.max_faces = 40;
    const qh::FaceBuildOutcome outcome = qh::build_convex_face(points, params);
    const auto* limited = std::get_if<qh::LimitReached>(&outcome);
    ASSERT_NE(limited, nullptr);
    const auto faces = live_faces(limited->faces);
    EXPECT_LE(faces.size(), 40u);
    // The stopped hull leaves input points outside.
    std::size_t outside = 0;
    for (const Eigen::Vector3d& point : points) {
        for (const Face* face : faces) {
            // The margin keeps points lying on a face from counting as outside because of
            // rounding, and the break counts a point once even if it is above several faces.
            if (face->height(point) > 1e-9) {
                ++outside;
                break;
            }
        }
    }
    EXPECT_GT(outside, 0u);
}

TEST(BuildConvexFace, FixedToleranceIsUsedWhenAutomaticIsOff) {
    // A fourth point 1e-3 off the plane is flat for a flatness tolerance of 1e-2.
    const std::vector<Eigen::Vector3d> points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0.3, 0.3, 1e-3}};
    auto params = default_params();
    params.auto_tolerance = false;
    params.flatness_tolerance = 1e-2;
    // The same points give both results, so only flatness_tolerance can make the difference: 1e-2
    // exceeds the height 1e-3 and rejects, 1e-4 does not and lets the build finish.
    EXPECT_TRUE(std::holds_alternative<qh::Rejected>(qh::build_convex_face(points, params)));
    params.flatness_tolerance = 1e-4;
    EXPECT_TRUE(std::holds_alternative<qh::Complete>(qh::build_convex_face(points, params)));
}

TEST(BuildConvexFace, TiesGoToTheEarlierFaceAndTheLaterEyePoint) {
    // A tetrahedron symmetric under x -> -x; mirror-image computations give
    // bit-equal heights for points on (or mirrored across) the plane x = 0.
    const std::vector<Eigen::Vector3d> points = {
        {-2, 0, 0}, {2, 0, 0}, {0, 3, 0}, {0, 1, 3},
        {0, 2.1, 1.575},                  // equally high above the faces L-U-W and R-U-W
        {-0.3, 0.3, 1.5}, {0.3, 0.3, 1.5},  // equally high above the face L-R-W
    };
    auto params = default_params();
    params.max_faces = 4;  // stop at the first expansion, after the eye is taken
    const qh::FaceBuildOutcome outcome = qh::build_convex_face(points, params);
    const auto* limited = std::get_if<qh::LimitReached>(&outcome);
    ASSERT_NE(limited, nullptr);

    // Keyed by the point indices of a face's corners, so the expectations can name faces without
    // relying on slots or keys.
    std::map<std::set<std::uint64_t>, std::vector<std::uint64_t>> outside_by_face;
    for (std::size_t slot = 0; slot < limited->faces.faces.slot_count(); ++slot) {
        const auto key = limited->faces.faces.key_at(slot);
        if (!key) continue;
        std::set<std::uint64_t> corners;
        for (std::size_t e = 0; e < limited->faces.half_edges.slot_count(); ++e) {
            const auto edge = limited->faces.half_edges.key_at(e);
            if (edge && limited->faces.half_edge(*edge).owner_face == *key) {
                corners.insert(limited->faces.half_edge(*edge).tail);
            }
        }
        const Face& face = limited->faces.face(*key);
        outside_by_face[corners] = std::vector<std::uint64_t>(face.outside_points.begin(), face.outside_points.end());
    }
    // R-U-W is created before L-U-W; point 6 (the later one) became the eye of L-R-W.
    EXPECT_EQ(outside_by_face.at({1, 2, 3}), (std::vector<std::uint64_t>{4}));
    EXPECT_TRUE(outside_by_face.at({0, 2, 3}).empty());
    EXPECT_EQ(outside_by_face.at({0, 1, 3}), (std::vector<std::uint64_t>{5}));
}
