/*
 * Supplies the fixed settings of the bake and turns the outcome of one decomposition into either a
 * result or a message, so that a failed mesh can become text in a report.
 */
#include "rararerud_coacd/bake/decomposer.hpp"

namespace rararerud_coacd::bake {

CoACDConfig bake_config(double threshold, std::int32_t max_convex_hull) {
    return CoACDConfig{
        .threshold = threshold,
        .max_convex_hull = max_convex_hull,
        .preprocess_mode = CoACDPreprocessMode::Auto,
        .prep_resolution = 50,
        .sample_resolution = 2000,
        .mcts_nodes = 20,
        .mcts_iteration = 5,
        .mcts_max_depth = 1,
        .pca = false,
        .merge = false,
        .decimate = false,
        .max_ch_vertex = 256,
        .extrude = false,
        .extrude_margin = 0.01,
        .apx_mode = CoACDApxMode::Ch,
        .seed = 0,
        .real_metric = false,
    };
}

std::variant<DecomposeResult, std::string> decompose_mesh_data(const tarquen_scene_descriptor::assets::MeshData& mesh,
                                                                const CoACDConfig& config) {
    try {
        DecomposeResult result = decompose_convex(mesh, config);
        // A result without parts counts as a failure, so a caller that receives a DecomposeResult
        // can rely on at least one part.
        if (result.parts.empty()) return std::string("CoACD produced no convex parts");
        return result;
    } catch (const CoACDError& error) {
        // Other exception types, such as std::bad_alloc, still pass through to the caller.
        return "CoACD decomposition failed: " + std::string(error.what());
    }
}

}  // namespace rararerud_coacd::bake
