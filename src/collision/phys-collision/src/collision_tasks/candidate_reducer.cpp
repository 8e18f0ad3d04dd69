/*
 * Cuts a list of contact candidates on a face down to at most four and writes them into one lane
 * of a wide manifold. Depths are computed or taken as given, shallow and NaN candidates are
 * dropped, and the survivors are picked for depth first and then for spread over the face. Writing
 * only sets flags, so the lane's flags must be clear beforehand, and the candidate list is used up
 * on the way.
 */
#include "phys_collision/collision_tasks/candidate_reducer.hpp"

#include "vorrik_utils/check.hpp"

#include <cmath>

namespace phys_collision::collision_tasks {

void Convex4ContactManifoldWide::write_slot_with_candidate_scalar(const CandidateScalar& candidate, std::size_t lane,
                                                                  std::size_t slot, const FaceFrame& frame,
                                                                  const Pose& pose) {
    if (lane >= 4) vorrik_utils::check::index_out_of_bounds(4, lane);
    if (slot >= 4) vorrik_utils::check::index_out_of_bounds(4, slot);
    const Eigen::Vector3f point = pose.rotation * frame.point(candidate.u, candidate.v) + pose.translation;
    const int l = static_cast<int>(lane);
    offsets[slot].set_lane(l, point);
    depths[slot].set_lane(l, candidate.depth);
    feature_ids[slot].set_lane(l, candidate.feature_id);
    // Or-ing sets this lane's bit and leaves the slot's other lanes as they were.
    flags[slot] = flags[slot] | lanes::Mask4::from_lanes(l == 0, l == 1, l == 2, l == 3);
}

namespace {

// Adds a small sideways bias to touching candidates so that equal depths do not tie at random. At
// scale 1 and depth 0.01, (u, v) = (1, 1) scores 0.0211 and (1, -1) scores 0.0109. Separated
// candidates compare by depth alone.
float score_of(const CandidateScalar& c, float scale) {
    return c.depth > 0.0f ? c.depth + std::fabs(0.006f * scale * c.u + 0.0051f * scale * c.v) : c.depth;
}

}  // namespace

// Measures depth along `normal` from the plane through `reference`, overwriting any depth already
// stored.
void CandidateScalarsReducer::reduce(const Eigen::Vector3f& normal, const Eigen::Vector3f& reference,
                                     const FaceFrame& frame, float scale, float threshold) {
    for (CandidateScalar& c : candidates) c.depth = normal.dot(frame.point(c.u, c.v) - reference);
    reduce_given_depths(frame, scale, threshold);
}

void CandidateScalarsReducer::reduce_given_depths(const FaceFrame& frame, float scale, float threshold) {
    vorrik_utils::check::that(!candidates.empty(), "!self.candidates.is_empty()");
    const auto write = [&](const CandidateScalar& c, std::size_t slot) {
        manifold.write_slot_with_candidate_scalar(c, lane, slot, frame, pose);
    };

    // A NaN depth fails `depth > threshold`, a NaN face coordinate makes the
    // score NaN: both are dropped rather than left for the ordering below.
    candidates.retain([&](CandidateScalar& c) {
        return c.depth > threshold && !std::isnan(score_of(c, scale));
    });
    // Few enough to keep them all, in list order and without a spacing test; none left means
    // nothing is written.
    if (candidates.size() <= 4) {
        for (std::size_t i = 0; i < candidates.size(); ++i) write(candidates[i], i);
        return;
    }

    std::size_t best = 0;
    for (std::size_t i = 1; i < candidates.size(); ++i) {
        if (score_of(candidates[i], scale) >= score_of(candidates[best], scale)) best = i;
    }
    const CandidateScalar p0 = candidates.swap_remove(best);
    write(p0, 0);

    // Second comes the candidate farthest from the first in the face plane. Starting at -1 lets
    // even a coincident one be chosen.
    std::size_t far = 0;
    float far_d2 = -1.0f;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const float du = candidates[i].u - p0.u;
        const float dv = candidates[i].v - p0.v;
        const float d2 = du * du + dv * dv;
        if (d2 >= far_d2) far = i, far_d2 = d2;
    }
    // Everything left lies within 0.001 · scale of the first point, so one contact is enough.
    if (1e-6f * scale * scale > far_d2) return;
    const CandidateScalar p1 = candidates.swap_remove(far);
    write(p1, 1);

    // The last two are the extremes on either side of the line p0-p1, by signed doubled triangle
    // area. The pointers stay valid because nothing is removed from here on.
    float min_area = 0.0f;
    float max_area = 0.0f;
    const CandidateScalar* min_candidate = nullptr;
    const CandidateScalar* max_candidate = nullptr;
    for (const CandidateScalar& c : candidates) {
        float area = (c.u - p0.u) * (p1.v - p0.v) - (c.v - p0.v) * (p1.u - p0.u);
        // A separated candidate must span four times the area to beat a touching one: 3 counts as
        // 0.75 and loses to 1.
        if (c.depth < 0.0f) area *= 0.25f;
        if (area < min_area) min_area = area, min_candidate = &c;
        if (area > max_area) max_area = area, max_candidate = &c;
    }
    // Area is far distance times height, so this asks for a height above 0.001 of that distance.
    // Slots 2 and 3 are filled independently; 3 may be set while 2 is empty.
    const float area_threshold = 1e-6f * far_d2 * far_d2;
    if (min_candidate != nullptr && min_area * min_area > area_threshold) write(*min_candidate, 2);
    if (max_candidate != nullptr && max_area * max_area > area_threshold) write(*max_candidate, 3);
}

}  // namespace phys_collision::collision_tasks
