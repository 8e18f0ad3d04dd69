#pragma once

// Our approximate convex decomposition: the most concave piece is cut by the
// best of a set of candidate planes until every piece is within the
// threshold or the part limit is reached.

#include "geometry.hpp"

#include <cstdint>
#include <vector>

namespace coacd_sys {

enum class Preprocess { Auto, On, Off };

struct Settings {
    double threshold;
    Preprocess preprocess;
    std::int32_t prep_resolution;
    /// -1: no limit.
    std::int32_t max_convex_hull;
    std::int32_t sample_resolution;
    std::int32_t mcts_nodes;
    std::int32_t mcts_iteration;
    bool pca;
    bool merge;
    bool decimate;
    std::int32_t max_ch_vertex;
    bool extrude;
    double extrude_margin;
    bool box;
    std::uint32_t seed;
    bool real_metric;
};

struct Part {
    std::vector<Vec3> vertices;
    std::vector<std::array<std::uint32_t, 3>> triangles;
};

/// The convex parts of the surface `triangles`; none when it spans no volume.
std::vector<Part> decompose(std::vector<Tri> triangles, const Settings& settings);

}  // namespace coacd_sys
