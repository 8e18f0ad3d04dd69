#pragma once

// One axis-aligned box that holds the initial scene and the origin.

#include "rararerud_hl/tsd2model.hpp"
#include "rararerud_hl/type_names.hpp"

#include <Eigen/Core>

#include <vector>

namespace rararerud_hl::model {

/// The initial scene box (a model component).
struct WorldBound {
    static constexpr std::string_view kTypeName = type_names::kWorldBound;

    Eigen::Vector3f min = Eigen::Vector3f::Zero();
    Eigen::Vector3f max = Eigen::Vector3f::Zero();
    /// The box a view of the scene starts framing: the colliders and link
    /// origins of the bodies that move (jointed, floating or moved
    /// kinematically), without the floor and whatever else stands still or
    /// the scene's declared `statistic`; the box above when nothing moves.
    Eigen::Vector3f view_min = Eigen::Vector3f::Zero();
    Eigen::Vector3f view_max = Eigen::Vector3f::Zero();
};

}  // namespace rararerud_hl::model

namespace rararerud_hl::compile::worldbound {

/// The box of every link's colliders (planes of any size, height fields
/// and unbounded shapes left out) at the links' initial poses, every link origin and the world
/// origin; half extents at least 0.5; the scene's `statistic` replaces the
/// centre and half extents it sets. The view box's half extents are at
/// least 0.05.
model::WorldBound compute_world_bound(const rararerud_core::model::Model& model,
                                      const tarquen_scene_descriptor::others::SceneStatistic& statistic);

/// Adds `WorldBound`.
class CompileWorldBound final : public tsd2model::Plugin<CompileWorldBound> {
public:
    static constexpr std::string_view kTypeName = type_names::kCompileWorldBound;

    std::vector<tsd2model::PluginDep> deps() const override;
    void build(tsd2model::BuildContext& context) const override;
};

}  // namespace rararerud_hl::compile::worldbound
