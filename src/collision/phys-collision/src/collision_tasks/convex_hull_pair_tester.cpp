/*
 * Builds contact manifolds for up to four pairs of convex hulls. A wide search first finds the
 * normal and depth of least overlap for all lanes; each touching lane then continues alone. There,
 * a reference face of A and an incident face of B are picked around the witness points, clipped
 * against each other along the normal and reduced into the lane's slots. If that yields nothing,
 * neighbouring faces are tried. All of this runs in B's frame, and a last wide step turns the
 * normal to world axes and shifts the offsets by their depths.
 */
#include "phys_collision/collision_tasks/convex_hull_pair_tester.hpp"

#include "convex_hull_tester_common.hpp"

#include "phys_collision/collision_tasks/candidate_reducer.hpp"
#include "phys_collision/shapes/convex_hull/wide.hpp"

#include "vorrik_utils/small_vector.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace phys_collision::collision_tasks {

using lanes::F32x4;
using lanes::Vec3x4;
using shapes::convex_hull::BundleLane;
using shapes::convex_hull::ConvexHull;
using shapes::convex_hull::FacePick;

namespace {

constexpr float LARGEST = std::numeric_limits<float>::max();
constexpr float EPSILON = 1.1920929e-7f;

/// One edge of the reference face: its end point, its outward side normal
/// (not unit) and the furthest any incident edge line keeps it outside.
struct SidePlane {
    Eigen::Vector3f point;
    Eigen::Vector3f normal;
    // Starts at the lowest float so that the first incident edge replaces it; it is final only
    // after every incident edge has been visited.
    float outside = std::numeric_limits<float>::lowest();
};

/// What one lane's contact step needs, all in B's working frame.
struct LaneFrame {
    // The hulls are borrowed, so a frame must not outlive the container they come from.
    const ConvexHull& hull_a;
    const ConvexHull& hull_b;
    Eigen::Matrix3f a_to_b;
    Eigen::Vector3f origin_a;
    Eigen::Vector3f normal;
    // Lies on B's surface; A's counterpart is found by stepping back along the normal by depth.
    Eigen::Vector3f witness;
    float depth;
    float margin;
};

/// The incident face's in-plane frame, origin at its last vertex.
FaceFrame incident_frame(const Eigen::Vector3f& n, const Eigen::Vector3f& origin) {
    const auto [first, second] = hull_common::orthonormal_basis(n);
    return {origin, first, second};
}

/// Clips the incident face against the reference face's side planes and
/// reduces the candidates into the lane's slots; whether a slot was written.
bool clip_faces(const LaneFrame& lane, std::size_t index, const Pose& pose_b, const FacePick& reference,
                const FacePick& incident, float scale, CandidateList& candidates,
                vorrik_utils::SmallVector<SidePlane, 32>& sides, Convex4ContactManifoldWide& out) {
    // Cosine between the incident face and the contact normal, used below as a divisor when
    // reference vertices are projected onto that face.
    const float incident_cos = incident.normal.dot(lane.normal);
    const auto reference_run = lane.hull_a.face_run(reference.face);
    const auto incident_run = lane.hull_b.face_run(incident.face);
    if (reference_run.empty() || incident_run.empty()) vorrik_utils::panic("empty face");

    candidates.clear();
    sides.clear();
    // Starting from the last vertex closes the loop, so the first side plane belongs to the edge
    // from last to first.
    Eigen::Vector3f prev = lane.a_to_b * lane.hull_a.vertex(reference_run.back()) + lane.origin_a;
    for (const BundleLane& entry : reference_run) {
        const Eigen::Vector3f cur = lane.a_to_b * lane.hull_a.vertex(entry) + lane.origin_a;
        // The reference face looks against the normal, so this product points out of the face. Its
        // length grows with the edge, which is harmless below, where only signs and ratios of it
        // are used.
        sides.push_back({cur, lane.normal.cross(cur - prev)});
        prev = cur;
    }

    const FaceFrame frame = incident_frame(incident.normal, lane.hull_b.vertex(incident_run.back()));
    const std::size_t na = reference_run.size(), nb = incident_run.size();
    // Caps the candidates: faces of 4 and 3 vertices allow max(4, 3, 6) = 6, faces of 8 and 3
    // allow 8. Incident edges are served first, so reference vertices are what a full list leaves
    // out.
    const std::size_t limit = std::max({na, nb, 2 * std::min(na, nb)});
    const float tol = 0.02f * scale;
    Eigen::Vector3f p0 = frame.origin;
    std::uint32_t i0 = incident_run.back().index();
    for (const BundleLane& entry : incident_run) {
        const Eigen::Vector3f p1 = lane.hull_b.vertex(entry);
        const std::uint32_t i1 = entry.index();
        const Eigen::Vector3f e = p1 - p0;
        // Points out of the incident face across this edge, so a positive reach means that the
        // reference vertex projects outside it.
        const Eigen::Vector3f g = e.cross(lane.normal);
        float tmin = -LARGEST, tmax = LARGEST;
        for (SidePlane& side : sides) {
            const float reach = g.dot(side.point - p0);
            if (reach > side.outside) side.outside = reach;
            const float num = side.normal.dot(side.point - p0);
            const float den = side.normal.dot(e);
            // A point p0 + t * e is inside this side plane when t * den <= num. A negative den
            // therefore raises the lower bound and a positive one cuts the upper; the division is
            // done only when the bound tightens.
            if (den < 0.0f) {
                if (tmin * den > num) tmin = num / den;
            } else if (den > 0.0f) {
                if (tmax * den > num) tmax = num / den;
            } else if (num < 0.0f) {
                tmin = LARGEST, tmax = -LARGEST;
            }
        }
        // Edges that miss the reference face by a hair still count at their nearer end: with scale
        // 1 the tolerance is 0.02, and a tmin of 1.01 becomes 1.
        if (tmin > 1.0f && tmin - 1.0f < tol) tmin = 1.0f;
        if (tmax < 0.0f && -tmax < tol) tmax = 0.0f;
        const float t0 = tmin >= 0.0f ? tmin : 0.0f;
        const float t1 = std::min(tmax, 1.0f);
        // Depends on the edge's direction: from vertex 2 to 3 it is (1 << 8) + 3 = 259, and from 3
        // to 2 it is 258.
        const std::uint32_t id = ((i0 ^ i1) << 8) + i1;
        if (t1 >= t0 && candidates.size() < limit) hull_common::push_point(candidates, frame, p0 + t1 * e, id);
        // A start at t0 = 0 is the previous edge's end and is left to that edge. The tolerance
        // also saves a slightly inverted interval: t0 = 0.51 and t1 = 0.50 fail the test above but
        // still give one point here.
        if (t0 > 0.0f && t0 < t1 + tol && candidates.size() < limit) hull_common::push_point(candidates, frame, p0 + t0 * e, id);
        p0 = p1;
        i0 = i1;
    }
    if (std::fabs(incident_cos) > EPSILON) {
        for (std::size_t k = 0; k < sides.size() && candidates.size() < limit; ++k) {
            // Keeps reference vertices that lie within the incident outline, where no clipped edge
            // would represent them.
            if (!(sides[k].outside <= 3e-6f)) continue;
            // Sliding the vertex by t along the normal puts it in the incident plane, so all
            // candidates share the frame's two coordinates.
            const float t = incident.normal.dot(sides[k].point - frame.origin) / incident_cos;
            hull_common::push_point(candidates, frame, sides[k].point - t * lane.normal, static_cast<std::uint32_t>(k));
        }
    }
    if (candidates.empty()) return false;
    const Eigen::Vector3f reference_normal = lane.a_to_b * reference.normal;
    const float along = lane.normal.dot(reference_normal);
    // The division below scales the reference normal to a unit component along the contact normal,
    // which a perpendicular face cannot provide.
    if (std::fabs(along) <= EPSILON) return false;
    CandidateScalarsReducer{candidates, out, index, pose_b}.reduce(reference_normal / along, sides[0].point, frame,
                                                                   scale, -lane.margin);
    // Isolates this lane's bit, since earlier lanes may already have set flags in the same slot:
    // for index 2 it is lanes 0 to 2 without 0 and 1.
    const lanes::Mask4 in_lane = lanes::Mask4::first_lanes(index + 1) & ~lanes::Mask4::first_lanes(index);
    return (out.flags[0] & in_lane).any();
}

/// How far `point`, projected along the face normal, lies outside `face`'s
/// edges (0 or less inside).
float outside_face(const ConvexHull& hull, std::size_t face, const Eigen::Vector3f& normal,
                   const Eigen::Vector3f& point) {
    const auto run = hull.face_run(face);
    float outside = std::numeric_limits<float>::lowest();
    Eigen::Vector3f prev = hull.vertex(run.back());
    for (const BundleLane& entry : run) {
        const Eigen::Vector3f cur = hull.vertex(entry);
        const Eigen::Vector3f side = (cur - prev).cross(normal);
        const float length = side.norm();
        // Repeated vertices give an edge without length, which is skipped to avoid dividing by
        // zero.
        if (length > 0.0f) outside = std::max(outside, side.dot(point - prev) / length);
        prev = cur;
    }
    return outside;
}

/// The other faces a witness on `face`'s boundary may lie on: faces sharing
/// a vertex with it whose plane passes within `reach` of `point` and that
/// face `direction` no more steeply than a face the contact step accepts,
/// the one the point lies in (or nearest to) first.
vorrik_utils::SmallVector<FacePick, 16> neighbour_faces(const ConvexHull& hull, const FacePick& face,
                                                         const Eigen::Vector3f& direction,
                                                         const Eigen::Vector3f& point, float reach) {
    vorrik_utils::SmallVector<FacePick, 16> found;
    vorrik_utils::SmallVector<float, 16> outside;
    const auto run = hull.face_run(face.face);
    // Stops at the list's capacity, so on a hull with many matching faces the lowest indices are
    // kept, not the nearest faces.
    for (std::size_t j = 0; j < hull.face_count() && found.size() < found.capacity(); ++j) {
        if (j == face.face) continue;
        const Eigen::Vector4f plane = hull.plane(j);
        const Eigen::Vector3f normal = plane.head<3>().normalized();
        // Written as negated comparisons so that NaN values reject the face too.
        if (!(normal.dot(direction) > 0.1f) || !(std::fabs(plane.head<3>().dot(point) - plane.w()) <= reach)) continue;
        const auto other = hull.face_run(j);
        const bool shares = std::any_of(other.begin(), other.end(), [&](const BundleLane& v) {
            return std::any_of(run.begin(), run.end(), [&](const BundleLane& w) { return w.index() == v.index(); });
        });
        if (!shares) continue;
        // Insertion keeps the list ordered by how far outside the point lies.
        const float away = outside_face(hull, j, normal, point);
        std::size_t at = found.size();
        found.push_back({j, normal});
        outside.push_back(away);
        // Both lists are swapped in step, because outside holds the sort key of the face at the
        // same position.
        for (; at > 0 && outside[at - 1] > away; --at) {
            std::swap(found[at - 1], found[at]);
            std::swap(outside[at - 1], outside[at]);
        }
    }
    return found;
}

/// Builds one lane's candidates and reduces them into the manifold. A
/// witness on an edge between two nearly coplanar faces may pick, on each
/// hull, faces whose overlap along the normal is only that edge: the faces
/// around the picked ones are then tried, so that overlapping hulls always
/// report their contact.
void contact_lane(const LaneFrame& lane, std::size_t index, const Pose& pose_b, CandidateList& candidates,
                  vorrik_utils::SmallVector<SidePlane, 32>& sides, Convex4ContactManifoldWide& out) {
    const float scale = std::min(lane.hull_a.size(), lane.hull_b.size());
    const Eigen::Vector3f normal_a = lane.a_to_b.transpose() * lane.normal;
    const Eigen::Vector3f witness_a =
        lane.a_to_b.transpose() * (lane.witness - lane.normal * lane.depth - lane.origin_a);
    // A's face must look towards B, hence the reversed normal, and the query is made in A's own
    // axes.
    const auto reference = lane.hull_a.pick_representative_face(-normal_a, witness_a, scale * 1e-5f);
    const auto incident = lane.hull_b.pick_representative_face(lane.normal, lane.witness, scale * 1e-5f);
    // Faces this close to edge-on would stretch a projection along the normal tenfold or more, so
    // the lane gives up.
    if (std::fabs(reference.normal.dot(normal_a)) <= 0.1f || std::fabs(incident.normal.dot(lane.normal)) <= 0.1f) return;
    if (clip_faces(lane, index, pose_b, reference, incident, scale, candidates, sides, out)) return;
    const float reach = 0.02f * scale;
    // Only one face is replaced at a time, B's before A's, and the first combination that writes a
    // slot ends the search.
    for (const FacePick& other : neighbour_faces(lane.hull_b, incident, lane.normal, lane.witness, reach)) {
        if (clip_faces(lane, index, pose_b, reference, other, scale, candidates, sides, out)) return;
    }
    for (const FacePick& other : neighbour_faces(lane.hull_a, reference, -normal_a, witness_a, reach)) {
        if (clip_faces(lane, index, pose_b, other, incident, scale, candidates, sides, out)) return;
    }
}

}  // namespace

void ShapeWideTester<ConvexHullWide, ConvexHullWide>::test(const ConvexHullWide& a, const ConvexHullWide& b,
                                                           const PairWideView& pair, Convex4ContactManifoldWide& out) {
    const shapes::ShapeContainer& container =
        container_or_panic(pair.container, "ShapeContainer is required for ConvexHullWide");
    const lanes::Mat3x4 rotation_a = pair.rotation_a.to_matrix();
    const lanes::Mat3x4 rotation_b = pair.rotation_b.to_matrix();
    // A's axes in B's frame.
    const lanes::Mat3x4 a_to_b = hull_common::transpose_mul(rotation_b, rotation_a);
    const Vec3x4 shift_a = get_convexhull_shift_wide(a, container, pair.pair_count);
    const Vec3x4 shift_b = get_convexhull_shift_wide(b, container, pair.pair_count);
    const Vec3x4 origin_a = rotation_b.transpose_mul(rotation_a * shift_a - pair.offset) - shift_b;
    // Direction from B's centre to A's, in B's axes, as the search's starting normal.
    const Vec3x4 guess = rotation_b.transpose_mul(rotation_a * get_center(a, container, pair.pair_count) - pair.offset) -
                         get_center(b, container, pair.pair_count);
    const F32x4 size_b = hull_sizes(b, container, pair.pair_count);
    const F32x4 size_a = hull_sizes(a, container, pair.pair_count);
    const F32x4 tolerance = lanes::min(size_a, size_b) * F32x4::splat(1e-5f);
    // B is passed as the search's first hull, so its witness_on_a lies on this pair's B.
    const auto found = tootbird::find_minimum_depth(
        b, a, tootbird::RelativePose<lanes::Mat3x4>{origin_a, a_to_b}, hull_common::unit_or_up(guess),
        hull_common::search_config(pair.margin, pair.pair_count, tolerance, container, false));
    // Lanes past pair_count are masked out, as are pairs separated by the margin or more. With
    // none left, out is not written at all.
    const lanes::Mask4 touching = lanes::Mask4::first_lanes(pair.pair_count) & (-pair.margin < found.depth);
    if (touching.none()) return;

    // Shared by all lanes to reuse their storage; clip_faces empties both before filling them.
    CandidateList candidates;
    vorrik_utils::SmallVector<SidePlane, 32> sides;
    const Vec3x4 position_b = pair.offset + rotation_b * shift_b;
    for (int k = 0; k < 4; ++k) {
        if (!touching.lane(k)) continue;
        const std::size_t key = static_cast<std::size_t>(k);
        const LaneFrame lane{hull_or_panic(container, a.keys[key], "invalid shape id"),
                             hull_or_panic(container, b.keys[key], "invalid shape id"),
                             hull_common::lane_matrix(a_to_b, k),
                             origin_a.lane(k),
                             found.normal.lane(k),
                             found.witness_on_a.lane(k),
                             found.depth.lane(k),
                             pair.margin.lane(k)};
        contact_lane(lane, key, Pose{pair.rotation_b.lane(k), position_b.lane(k)}, candidates, sides, out);
        candidates.clear();
    }

    const Vec3x4 normal = rotation_b * found.normal;
    out.normal = normal;
    // Must follow the lane loop, which fills offsets and depths. Candidates are built in B's
    // incident face, and this makes the same step towards A that contact_lane takes between the
    // witnesses.
    for (std::size_t slot = 0; slot < 4; ++slot) out.offsets[slot] = out.offsets[slot] - normal * out.depths[slot];
}

}  // namespace phys_collision::collision_tasks
