/*
 * Checks the integer settings of a CoACD configuration against a table of ranges and describes the
 * first one out of range, in table order. An empty optional means all listed fields fit.
 */
#include "tarquen_scene_descriptor/coacd.hpp"

#include <fmt/format.h>

#include <string_view>

namespace tarquen_scene_descriptor::coacd {
namespace {

struct CountBound {
    std::string_view field;
    // A pointer to member lets one loop read every listed field, so a further `std::int32_t` limit
    // needs only a new table row.
    std::int32_t CoACDConfig::*member;
    std::int32_t min;
    std::int32_t max;
};

constexpr CountBound kCountBounds[] = {
    {"max_convex_hull", &CoACDConfig::max_convex_hull, -1, 65536},
    {"prep_resolution", &CoACDConfig::prep_resolution, 0, 1000},
    {"sample_resolution", &CoACDConfig::sample_resolution, 0, 1000000},
    {"mcts_nodes", &CoACDConfig::mcts_nodes, 0, 10000},
    {"mcts_iteration", &CoACDConfig::mcts_iteration, 0, 100000},
    {"mcts_max_depth", &CoACDConfig::mcts_max_depth, 0, 64},
    {"max_ch_vertex", &CoACDConfig::max_ch_vertex, 0, 65536},
};

}  // namespace

std::optional<std::string> tsd_read_check(const CoACDConfig& config) {
    for (const CountBound& bound : kCountBounds) {
        const std::int32_t value = config.*bound.member;
        // Both ends are allowed: `mcts_max_depth` accepts 64 and refuses 65. Only
        // `max_convex_hull` accepts -1.
        if (value < bound.min || value > bound.max) {
            return fmt::format("CoACDConfig `{}` must be within {}..={}, got {}", bound.field, bound.min, bound.max,
                               value);
        }
    }
    return std::nullopt;
}

}  // namespace tarquen_scene_descriptor::coacd
