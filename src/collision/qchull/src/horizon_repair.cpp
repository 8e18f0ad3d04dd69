/*
 * Restores a usable border when the horizon's entries do not follow one another head to tail. The
 * entries are split into chains, one chain is chosen, and the faces across the remaining entries
 * join visible_faces, so the builder removes them and reassigns their points. This has to run
 * before the cone is built, since the cone links entries by their position in the list.
 */
#include "horizon_repair.hpp"

#include "loop_walk.hpp"

#include <vector>

namespace qchull::algo::quick_hull::detail {

using keys::FaceKey;
using keys::HalfEdgeKey;

namespace {

struct Link {
    std::uint64_t tail;
    std::uint64_t head;
};

constexpr int kNoChain = -1;

// First entry, scanning from the start, that satisfies `accept` and continues at `head`.
template <class Accept>
std::ptrdiff_t find_continuation(const std::vector<Link>& links, std::uint64_t head, Accept&& accept) {
    for (std::size_t j = 0; j < links.size(); ++j) {
        if (accept(j) && links[j].tail == head) return static_cast<std::ptrdiff_t>(j);
    }
    return -1;
}

}  // namespace

void repair_horizon(ConvexFinalFaces& hull, std::uint64_t eye, std::span<const Eigen::Vector3d> points,
                    HorizonList& horizon) {
    const std::size_t count = horizon.size();
    if (count < 4) return;
    std::vector<Link> links(count);
    for (std::size_t i = 0; i < count; ++i) {
        const face::HalfEdge& edge = hull.half_edge(horizon[i]);
        links[i] = {edge.tail, edge.head};
    }
    bool closed = true;
    for (std::size_t i = 0; i < count; ++i) closed = closed && links[i].head == links[(i + 1) % count].tail;
    if (closed) return;

    std::vector<int> chain_of(count, kNoChain);
    std::vector<std::size_t> chain_first;
    std::vector<std::size_t> chain_size;
    // A chain starts at the first unused entry and grows until no unused entry begins at its head:
    // 1-2, 2-3, 3-1, 5-6, 6-7, 7-5 splits into entries 0 to 2 and entries 3 to 5.
    for (std::size_t i = 0; i < count; ++i) {
        if (chain_of[i] != kNoChain) continue;
        const int chain = static_cast<int>(chain_first.size());
        chain_of[i] = chain;
        chain_first.push_back(i);
        chain_size.push_back(1);
        std::uint64_t head = links[i].head;
        for (;;) {
            const std::ptrdiff_t j =
                find_continuation(links, head, [&](std::size_t k) { return chain_of[k] == kNoChain; });
            if (j < 0) break;
            chain_of[j] = chain;
            ++chain_size[chain];
            head = links[j].head;
        }
    }

    const Eigen::Vector3d& eye_point = points[eye];
    int chosen = kNoChain;
    // Tests only a chain's first entry, with the same cross product that create_triangle_face uses
    // for its normal. A positive dot means the cone triangle would face the same way as the
    // visible face it replaces.
    for (std::size_t c = 0; c < chain_first.size() && chosen == kNoChain; ++c) {
        const std::size_t entry = chain_first[c];
        const Eigen::Vector3d a = points[links[entry].tail] - eye_point;
        const Eigen::Vector3d b = points[links[entry].head] - eye_point;
        const Eigen::Vector3d& normal = hull.face(hull.half_edge(horizon[entry]).owner_key()).normal;
        if (b.cross(a).dot(normal) > 0.0) chosen = static_cast<int>(c);
    }
    if (chosen == kNoChain) {
        std::size_t largest = 0;
        for (std::size_t c = 0; c < chain_first.size(); ++c) {
            // The later of two equally long chains wins.
            if (chain_size[c] >= largest) {
                largest = chain_size[c];
                chosen = static_cast<int>(c);
            }
        }
    }

    for (std::size_t i = 0; i < count; ++i) {
        if (chain_of[i] == chosen) continue;
        const FaceKey across = hull.get_neighbour_face(horizon[i]).face_key;
        // Several entries may border the same face, which should be listed and have its loop
        // removed just once.
        if (hull.visible_faces.contains(across)) continue;
        hull.visible_faces.push_back(across);
        walk_loop(hull, hull.face(across).edge,
                  [&](HalfEdgeKey key, const face::HalfEdge&) { hull.removed_edges.push_back(key); });
    }

    // Repeats the scan that built the chain, limited to the chain's own entries, so it meets them
    // all in the same order. The horizon is cleared only afterwards, because its keys are read
    // here.
    std::vector<bool> taken(count, false);
    std::vector<HalfEdgeKey> ordered;
    std::ptrdiff_t entry = static_cast<std::ptrdiff_t>(chain_first[chosen]);
    while (entry >= 0) {
        taken[entry] = true;
        ordered.push_back(horizon[entry]);
        entry = find_continuation(links, links[entry].head,
                                  [&](std::size_t k) { return chain_of[k] == chosen && !taken[k]; });
    }
    horizon.clear();
    for (const HalfEdgeKey key : ordered) horizon.push_back(key);
}

}  // namespace qchull::algo::quick_hull::detail
