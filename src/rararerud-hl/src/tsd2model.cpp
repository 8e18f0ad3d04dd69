/*
 * Runs the compile plug-ins that turn a description into a model, each after the plug-ins it
 * depends on. The registry keeps them sorted by build rank, and the build loop takes the first one
 * left, recursing into its dependencies before building it. All plug-ins write into one shared
 * BuildContext, whose sync methods refresh runtime components from the artifacts.
 */
#include "rararerud_hl/tsd2model.hpp"

#include "rararerud_hl/type_names.hpp"

#include <rararerud_core/model/asset/convex.hpp>
#include <rararerud_core/model/asset/sdf.hpp>
#include <vorrik_log/progress.hpp>
#include <vorrik_utils/error.hpp>

#include <algorithm>
#include <string>
#include <unordered_set>
#include <utility>

namespace rararerud_hl::tsd2model {

namespace {

using rararerud_core::model::asset::convex::RuntimeConvexHullIndex;
using rararerud_core::model::asset::sdf::RuntimeSdfOctreeBounds;

// Replaces the contents of a present component in place (keeping the model's
// identity), or adds it.
template <class T>
void replace_or_add(rararerud_core::model::Model& model, T value) {
    if (T* present = model.components_mut().find_mut<T>()) {
        *present = std::move(value);
    } else {
        model.add_module(std::move(value));
    }
}

// Shipped plug-ins take their build rank, the others follow in registration order.
std::size_t storage_order(std::string_view type_name, std::size_t registered) {
    const auto rank = type_names::plugin_build_rank(type_name);
    // Plug-ins without a rank sort behind all ranked ones: with 10 ranks, a registration counter
    // of 2 gives 12.
    return rank ? *rank : type_names::kPluginBuildOrder.size() + registered;
}

class PluginBuild {
public:
    PluginBuild(PluginRegistry& registry, BuildContext& context)
        : registry_(registry), context_(context), log_("rararerud_hl::compile", "compiling model parts", registry.size()) {}

    void build(const PluginDep& request) {
        // Taking the plug-in out before its dependencies are visited stops endless recursion. In a
        // cycle the second visit finds it neither registered nor built, which throws unless that
        // request is optional.
        const std::unique_ptr<Tsd2ModelPlugin> plugin = registry_.take(request.type_name);
        if (!plugin) {
            // An absent plug-in is fine if it was already built through an earlier dependency.
            if (request.optional || built_.contains(std::string(request.type_name))) return;
            throw CompileError(CompileError::MissingDependency{std::string(request.type_name)});
        }
        for (const PluginDep& dep : plugin->deps()) build(dep);
        plugin->build(context_);
        // Recorded only after building has finished, so `built_` never names a plug-in still in
        // progress.
        built_.emplace(plugin->type_name());
        log_.advance(plugin->type_name());
    }

private:
    PluginRegistry& registry_;
    BuildContext& context_;
    std::unordered_set<std::string> built_;
    vorrik_log::ProgressLog log_;
};

}  // namespace

void BuildContext::sync_runtime_convex_hull_index() {
    replace_or_add(model, RuntimeConvexHullIndex::from_prepared_hulls(artifacts.convex_hulls));
}

void BuildContext::sync_runtime_sdf_octree_index() {
    RuntimeSdfOctreeBounds bounds;
    bounds.bounds.reserve(artifacts.sdf_octrees.size());
    // Bounds keep the order of the octree artifacts, so both share an index.
    for (const auto& octree : artifacts.sdf_octrees) bounds.bounds.push_back(octree.octree.root_bound());
    replace_or_add(model, std::move(bounds));
}

void PluginRegistry::insert(std::unique_ptr<Tsd2ModelPlugin> plugin) {
    if (!plugin) vorrik_utils::panic("a compile plug-in must not be null");
    const std::string_view name = plugin->type_name();
    // Names must be unique, because lookup and dependencies go by name alone.
    if (contains(name)) vorrik_utils::panic("data already exists {}", name);
    const std::size_t order = storage_order(name, registered_++);
    // Inserting at the upper bound keeps the entries sorted without a later sort.
    const auto at = std::upper_bound(entries_.begin(), entries_.end(), order,
                                     [](std::size_t o, const Entry& entry) { return o < entry.order; });
    entries_.insert(at, Entry{order, std::move(plugin)});
}

bool PluginRegistry::contains(std::string_view type_name) const noexcept {
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const Entry& entry) { return entry.plugin->type_name() == type_name; });
}

std::unique_ptr<Tsd2ModelPlugin> PluginRegistry::take(std::string_view type_name) {
    const auto found = std::find_if(entries_.begin(), entries_.end(),
                                    [&](const Entry& entry) { return entry.plugin->type_name() == type_name; });
    if (found == entries_.end()) return nullptr;
    // Ownership must leave the entry before erase destroys it.
    std::unique_ptr<Tsd2ModelPlugin> plugin = std::move(found->plugin);
    entries_.erase(found);
    return plugin;
}

// Takes the registry by value and empties it; each pass removes at least the first entry, so the
// loop ends.
void build_plugins(PluginRegistry registry, BuildContext& context) {
    PluginBuild run(registry, context);
    while (!registry.empty()) run.build(PluginDep{registry.first(), false});
}

}  // namespace rararerud_hl::tsd2model
