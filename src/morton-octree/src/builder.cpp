/*
 * Supplies the parts of balancing that don't depend on the leaf data: the face test, the probe
 * cells and the work queue. The balancing loop pops a key, probes its faces for deeper neighbours,
 * and after a split pushes the children and their neighbours.
 */
#include "morton_octree/builder.hpp"

namespace morton_octree::builder {

bool is_face_neighbor(const key::GridAabb& a, const key::GridAabb& b, int axis, bool positive) {
    const bool touches = positive ? b.min[axis] == a.max[axis] : b.max[axis] == a.min[axis];
    if (!touches) return false;
    for (int other = 0; other < 3; ++other) {
        if (other == axis) continue;
        // Strict comparisons reject boxes that share only an edge or corner.
        if (!(b.min[other] < a.max[other] && a.min[other] < b.max[other])) return false;
    }
    return true;
}

FaceProbes::FaceProbes(const std::array<std::uint32_t, 3>& coord, std::uint8_t depth) {
    const std::uint64_t cells = std::uint64_t{1} << depth;
    for (int axis = 0; axis < 3; ++axis) {
        if (coord[axis] > 0) {
            probes[count] = {axis, false, coord};
            --probes[count++].coord[axis];
        }
        if (coord[axis] + std::uint64_t{1} < cells) {
            probes[count] = {axis, true, coord};
            ++probes[count++].coord[axis];
        }
    }
}

void BalanceWorklist::push(const key::MortonKey& key) {
    if (queued_.insert(key).second) queue_.push_back(key);
}

std::optional<key::MortonKey> BalanceWorklist::pop() {
    if (queue_.empty()) return std::nullopt;
    const key::MortonKey key = queue_.front();
    queue_.pop_front();
    // Forgetting the key here lets a later split nearby queue it again.
    queued_.erase(key);
    return key;
}

}  // namespace morton_octree::builder
