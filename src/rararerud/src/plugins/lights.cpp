/*
 * Collects the lights of a scene, each with the link it hangs on, into one model module. It runs
 * after the link tree compile.
 */
#include "rararerud/plugins/lights.hpp"

#include "rararerud/plugins/by_link.hpp"

#include <rararerud_hl/compile/linktree/linktree.hpp>
#include <rararerud_hl/model/visual.hpp>

namespace rararerud::plugins::lights {

std::vector<rararerud_hl::tsd2model::PluginDep> CompileLights::deps() const {
    return {rararerud_hl::tsd2model::dep_on<rararerud_hl::compile::linktree::CompileLinkTree>()};
}

void CompileLights::build(rararerud_hl::tsd2model::BuildContext& context) const {
    using tarquen_scene_descriptor::multibody::Hierarchy;
    using tarquen_scene_descriptor::multibody::Link;
    rararerud_hl::model::visual::Lights out;
    for (auto& [link, light] : items_by_link(context.world.hierarchy, &Hierarchy::lights, &Link::lights)) {
        out.lights.push_back({link, std::move(light)});
    }
    // The module is added even if the scene has no lights, so readers can rely on finding it.
    context.model.add_module(std::move(out));
}

}  // namespace rararerud::plugins::lights
