/*
 * Collects the scene's sites into one flat list, world sites first and link sites after them, and
 * widens the world bound by their initial world positions. The build step passes the initial link
 * poses and the existing bound to the collector, then adds the finished list to the model.
 */
#include "rararerud_sites/builder.hpp"

#include <rararerud_hl/model/link.hpp>

namespace rararerud_sites::builder {

namespace {

void add(model::SiteModel& out, std::optional<std::uint64_t> link, const tarquen_scene_descriptor::multibody::site::Site& site) {
    // Must run before the append, while the list's size is still the new site's index. A repeated
    // name ends up at the later site.
    if (site.name) out.names.insert_or_assign(*site.name, out.sites.size());
    out.sites.emplace_back(link, site);
}

}  // namespace

model::SiteModel compile_sites(const tarquen_scene_descriptor::multibody::Hierarchy& hierarchy,
                               std::span<const rararerud_hl::model::link::Pose> link_poses,
                               rararerud_hl::model::WorldBound& bound) {
    model::SiteModel out;
    for (const auto& site : hierarchy.sites) add(out, std::nullopt, site);
    std::uint64_t index = 0;
    for (const auto& body : hierarchy.bodies) {
        for (const auto* link : body.link.iter_links()) {
            for (const auto& site : link->sites) add(out, index, site);
            // Counts links without sites too and runs on across bodies, because the value indexes
            // `link_poses`, which must follow the same link order.
            ++index;
        }
    }
    for (const auto& site : out.sites) {
        Eigen::Vector3f p = site.descriptor.position;
        if (site.attachment) {
            const auto& pose = link_poses[*site.attachment];
            p = pose.rotation * p + pose.translation;
        }
        bound.min = bound.min.cwiseMin(p);
        bound.max = bound.max.cwiseMax(p);
    }
    return out;
}

std::vector<rararerud_hl::tsd2model::PluginDep> CompileSites::deps() const {
    return {rararerud_hl::tsd2model::dep_on<rararerud_hl::compile::worldbound::CompileWorldBound>()};
}

void CompileSites::build(rararerud_hl::tsd2model::BuildContext& context) const {
    auto& components = context.model.components_mut();
    const auto& poses = components.get<rararerud_hl::model::link::InitialLinkWorldPoses>().poses;
    auto& bound = components.get_mut<rararerud_hl::model::WorldBound>();
    context.model.add_module(compile_sites(context.world.hierarchy, poses, bound));
}

}  // namespace rararerud_sites::builder
