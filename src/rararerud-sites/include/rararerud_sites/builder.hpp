#pragma once

#include "rararerud_sites/model.hpp"

#include <rararerud_hl/compile/worldbound.hpp>
#include <rararerud_hl/tsd2model.hpp>
#include <rararerud_hl/type_names.hpp>

#include <vector>

namespace rararerud_sites::builder {

/// The scene's sites in model order; grows `bound` to hold every site's
/// initial world position.
model::SiteModel compile_sites(const tarquen_scene_descriptor::multibody::Hierarchy& hierarchy,
                               std::span<const rararerud_hl::model::link::Pose> link_poses,
                               rararerud_hl::model::WorldBound& bound);

/// Adds `SiteModel` after the world bound, growing the bound by the sites.
class CompileSites final : public rararerud_hl::tsd2model::Plugin<CompileSites> {
public:
    static constexpr std::string_view kTypeName = rararerud_hl::type_names::kCompileSites;

    std::vector<rararerud_hl::tsd2model::PluginDep> deps() const override;
    void build(rararerud_hl::tsd2model::BuildContext& context) const override;
};

}  // namespace rararerud_sites::builder
