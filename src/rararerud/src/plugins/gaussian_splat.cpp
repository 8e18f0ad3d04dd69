/*
 * Gathers the Gaussian splats of a scene with their links and stores them in the model along with
 * the cloud catalogue. A splat names its cloud by asset key, and each key must be in the
 * catalogue. The same check can be run ahead of a compile through validate_references, which
 * returns the message, while build throws it.
 */
#include "rararerud/plugins/gaussian_splat.hpp"

#include "rararerud/plugins/by_link.hpp"

#include <rararerud_hl/compile/linktree/linktree.hpp>

#include <fmt/format.h>

namespace rararerud::plugins::gaussian_splat::builder {

namespace {

using tarquen_scene_descriptor::visual::GaussianSplat;
using Entry = model::GaussianSplatModel::Entry;

// Both callers get their list from here, so they walk the splats in the same order and report the
// same first failure.
std::vector<Entry> splats_in_order(const tarquen_scene_descriptor::multibody::Hierarchy& hierarchy) {
    using tarquen_scene_descriptor::multibody::Hierarchy;
    using tarquen_scene_descriptor::multibody::Link;
    std::vector<Entry> out;
    for (auto& [link, splat] : items_by_link(hierarchy, &Hierarchy::gaussian_splats, &Link::gaussian_splats)) {
        out.push_back({link, std::move(splat)});
    }
    return out;
}

// Stops at the first splat whose asset is absent and returns the finished message; nullopt means
// that every reference resolves, which includes an empty list.
std::optional<std::string> first_unknown(const std::vector<Entry>& splats, const CloudCatalogue& clouds) {
    for (const Entry& entry : splats) {
        if (clouds.contains(entry.splat.asset)) continue;
        // The name is optional, so a placeholder keeps the message readable.
        const std::string_view name = entry.splat.name ? std::string_view(*entry.splat.name) : "<unnamed>";
        return fmt::format("Gaussian splat '{}' references unknown asset '{}'.", name, entry.splat.asset);
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> CompileGaussianSplats::validate_references(
    const tarquen_scene_descriptor::multibody::Hierarchy& hierarchy, const CloudCatalogue& clouds) {
    return first_unknown(splats_in_order(hierarchy), clouds);
}

std::vector<rararerud_hl::tsd2model::PluginDep> CompileGaussianSplats::deps() const {
    return {rararerud_hl::tsd2model::dep_on<rararerud_hl::compile::linktree::CompileLinkTree>()};
}

void CompileGaussianSplats::build(rararerud_hl::tsd2model::BuildContext& context) const {
    std::vector<Entry> splats = splats_in_order(context.world.hierarchy);
    // Checked before the list is moved, so a bad reference leaves no splat module in the model.
    if (auto failure = first_unknown(splats, clouds_)) {
        throw rararerud_hl::tsd2model::CompileError(rararerud_hl::tsd2model::CompileError::InvalidInput{std::move(*failure)});
    }
    // build is const, so the catalogue is copied and the plugin keeps its own.
    context.model.add_module(model::GaussianSplatModel{std::move(splats), clouds_});
}

}  // namespace rararerud::plugins::gaussian_splat::builder
