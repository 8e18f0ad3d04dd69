/*
 * Plain value types that carry the tuning of one convex decomposition, with a default for each
 * setting so that a caller need name only what it changes.
 */
#pragma once

// The settings of one convex decomposition, in the library's order.

#include <cstdint>

namespace rararerud_coacd {

enum class CoACDPreprocessMode : std::int32_t { Auto = 0, On = 1, Off = 2 };
enum class CoACDApxMode : std::int32_t { Ch = 0, Box = 1 };

// Designated initialisers must follow the declaration order, so moving a field here breaks code
// that names the fields in the present order.
struct CoACDConfig {
    double threshold = 0.05;
    std::int32_t max_convex_hull = -1;
    CoACDPreprocessMode preprocess_mode = CoACDPreprocessMode::Auto;
    std::int32_t prep_resolution = 50;
    std::int32_t sample_resolution = 2000;
    std::int32_t mcts_nodes = 20;
    std::int32_t mcts_iteration = 150;
    std::int32_t mcts_max_depth = 3;
    bool pca = false;
    bool merge = true;
    bool decimate = false;
    std::int32_t max_ch_vertex = 256;
    bool extrude = false;
    double extrude_margin = 0.01;
    CoACDApxMode apx_mode = CoACDApxMode::Ch;
    std::uint32_t seed = 0;
    bool real_metric = false;
};

}  // namespace rararerud_coacd
