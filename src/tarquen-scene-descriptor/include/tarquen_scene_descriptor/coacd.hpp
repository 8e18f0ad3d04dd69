#pragma once

// Settings of the approximate convex decomposition of meshes.

#include "tarquen_scene_descriptor/record_form.hpp"
#include "vorrik_utils/fields.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace tarquen_scene_descriptor::coacd {

enum class CoACDPreprocessMode : std::uint8_t { Auto, On, Off };
constexpr EnumForm<3> tsd_enum_form(const CoACDPreprocessMode*) { return {"CoACDPreprocessMode", {"Auto", "On", "Off"}}; }

enum class CoACDApxMode : std::uint8_t { Ch, Box };
constexpr EnumForm<2> tsd_enum_form(const CoACDApxMode*) { return {"CoACDApxMode", {"Ch", "Box"}}; }

/// Every field is required in files; the values here are the defaults that
/// simulation options take when they give none.
struct CoACDConfig {
    double threshold = 0.1;
    std::int32_t max_convex_hull = 64;
    CoACDPreprocessMode preprocess_mode = CoACDPreprocessMode::Auto;
    std::int32_t prep_resolution = 50;
    std::int32_t sample_resolution = 2000;
    std::int32_t mcts_nodes = 20;
    std::int32_t mcts_iteration = 5;
    std::int32_t mcts_max_depth = 1;
    bool pca = false;
    bool merge = false;
    bool decimate = false;
    std::int32_t max_ch_vertex = 256;
    bool extrude = false;
    double extrude_margin = 0.01;
    CoACDApxMode apx_mode = CoACDApxMode::Ch;
    std::uint32_t seed = 0;
    bool real_metric = false;

    friend bool operator==(const CoACDConfig&, const CoACDConfig&) = default;
};
VORRIK_FIELDS(CoACDConfig, threshold, max_convex_hull, preprocess_mode, prep_resolution, sample_resolution, mcts_nodes,
              mcts_iteration, mcts_max_depth, pca, merge, decimate, max_ch_vertex, extrude, extrude_margin, apx_mode,
              seed, real_metric)
constexpr RecordForm tsd_record_form(const CoACDConfig*) { return {.name = "CoACDConfig"}; }
/// The counts that size the decomposition's work and output lie within
/// bounds: `max_convex_hull` -1 (no limit) to 65536, `prep_resolution` 0 to
/// 1000, `sample_resolution` 0 to 1000000, `mcts_nodes` 0 to 10000,
/// `mcts_iteration` 0 to 100000, `mcts_max_depth` 0 to 64, `max_ch_vertex`
/// 0 to 65536.
std::optional<std::string> tsd_read_check(const CoACDConfig& config);

}  // namespace tarquen_scene_descriptor::coacd
