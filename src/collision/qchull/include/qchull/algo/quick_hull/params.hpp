#pragma once

#include <cstdint>
#include <string_view>

namespace qchull::algo::quick_hull {

/// How a hull came about; reported with every hull.
enum class ConvexHullConstructState : std::uint8_t {
    Success = 0,
    PointCountLessThanFour = 1,
    VolumeTooSmall = 2,
    FaceCountLimitHit = 3,
};

/// Debug text: the variant name.
std::string_view to_string(ConvexHullConstructState state);

/// Settings of one quickhull build.
struct QuickHullParams {
    /// A neighbour face is visible from the eye when the eye is more than this
    /// above it; also the base of the merge tolerance.
    double distance_tolerance = 0.0;
    /// Carried along, never read by the quickhull.
    double unused_tolerance = 0.0;
    /// The fourth point of the initial tetrahedron must lie at least this far
    /// from the plane of the first three.
    double flatness_tolerance = 0.0;
    /// A point joins a face's outside set only when more than this above it.
    double outside_tolerance = 0.0;
    /// Limit on live faces plus the faces of the next expansion.
    std::uint32_t max_faces = 0;
    /// Derive the three tolerances from the input instead of the stored ones.
    bool auto_tolerance = false;
    /// Replace a face-limited build by the hull of its pushed-out vertices.
    bool rebuild_on_face_limit = false;
};

}  // namespace qchull::algo::quick_hull
