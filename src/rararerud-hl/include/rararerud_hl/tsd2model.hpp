#pragma once

// Compile plug-ins and their dependency-ordered build. Every share of the
// work that turns a scene-descriptor `World` into a `Model` is a plug-in: it
// declares which plug-ins must have run before it and adds its components,
// stages and step plug-ins through the `BuildContext`.

#include "rararerud_hl/error.hpp"
#include "rararerud_hl/pipeline.hpp"

#include <rararerud_core/model/model.hpp>
#include <rararerud_mesh_cooking/pipeline/artifact.hpp>
#include <tarquen_scene_descriptor/world.hpp>
#include <vorrik_utils/check.hpp>
#include <vorrik_utils/type_key.hpp>

#include <concepts>
#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

namespace rararerud_hl::tsd2model {

using error::CompileError;

/// What every plug-in's `build` receives.
struct BuildContext {
    /// The result of mesh cooking: prepared convex hulls, SDF octrees and
    /// the instances that index them.
    rararerud_mesh_cooking::pipeline::artifact::PreparedCollisionArtifacts artifacts;
    /// The model under construction; plug-ins add components with `add_module`.
    rararerud_core::model::Model& model;
    /// The stage graphs under construction.
    pipeline::PipelineBuilder& pipelines;
    /// The scene being compiled.
    const tarquen_scene_descriptor::World& world;

    /// Makes the model's `RuntimeConvexHullIndex` from the prepared hulls,
    /// replacing the contents of one already present in place (the model's
    /// identity is then kept).
    void sync_runtime_convex_hull_index();
    /// The same for `RuntimeSdfOctreeBounds` from the prepared octrees.
    void sync_runtime_sdf_octree_index();
};

/// One declared dependency: the plug-in type that must be built first. Its
/// full type name is both its identity and the text of a missing-dependency
/// failure.
struct PluginDep {
    std::string_view type_name;
    /// A dependency that is not registered is then ignored.
    bool optional = false;
};

/// The required dependency on plug-in type P.
template <class P>
PluginDep dep_on() noexcept {
    return PluginDep{vorrik_utils::type_name<P>(), false};
}

/// The compile plug-in interface.
class Tsd2ModelPlugin {
public:
    virtual ~Tsd2ModelPlugin() = default;

    /// The plug-in's full type name: its identity in the registry. Refers to
    /// static storage.
    virtual std::string_view type_name() const noexcept = 0;

    /// The plug-ins that must be built before this one, in declaration order.
    virtual std::vector<PluginDep> deps() const { return {}; }

    /// Adds this plug-in's share of the model. Throws `CompileError`.
    virtual void build(BuildContext& context) const = 0;

protected:
    Tsd2ModelPlugin() = default;
    Tsd2ModelPlugin(const Tsd2ModelPlugin&) = default;
    Tsd2ModelPlugin& operator=(const Tsd2ModelPlugin&) = default;
};

/// Base of a plug-in type Self: its identity is `vorrik_utils::type_name<Self>()`
/// (the `kTypeName` it states, for the shipped plug-ins).
template <class Self>
class Plugin : public Tsd2ModelPlugin {
public:
    std::string_view type_name() const noexcept final { return vorrik_utils::type_name<Self>(); }
};

/// The plug-ins of one compile, keyed by type name. The shipped plug-ins are
/// stored in the fixed build order of `type_names::kPluginBuildOrder`, any
/// other plug-in after them in registration order.
class PluginRegistry {
public:
    PluginRegistry() = default;
    PluginRegistry(PluginRegistry&&) noexcept = default;
    PluginRegistry& operator=(PluginRegistry&&) noexcept = default;

    /// Registers `plugin`; "data already exists {}" (its type name) when a
    /// plug-in of its type is registered, the registry then unchanged.
    void insert(std::unique_ptr<Tsd2ModelPlugin> plugin);

    template <std::derived_from<Tsd2ModelPlugin> P>
    void add(P plugin) {
        insert(std::make_unique<P>(std::move(plugin)));
    }

    bool contains(std::string_view type_name) const noexcept;
    std::size_t size() const noexcept { return entries_.size(); }
    bool empty() const noexcept { return entries_.empty(); }

    /// The type name of the plug-in stored first; "index out of bounds" when empty.
    std::string_view first() const { return vorrik_utils::check::at(entries_, 0).plugin->type_name(); }

    /// Removes the plug-in of that type and hands it over; null when none is
    /// registered.
    std::unique_ptr<Tsd2ModelPlugin> take(std::string_view type_name);

private:
    struct Entry {
        std::size_t order;
        std::unique_ptr<Tsd2ModelPlugin> plugin;
    };

    std::vector<Entry> entries_;
    std::size_t registered_ = 0;
};

/// Builds every registered plug-in exactly once, each after its
/// dependencies (depth first, in declaration order), consuming the registry.
/// A required dependency that is neither registered nor built fails with
/// `MissingDependency` (so does a cycle, naming the plug-in met again); the
/// first failure is rethrown unchanged and the plug-ins not yet built are
/// dropped.
void build_plugins(PluginRegistry registry, BuildContext& context);

}  // namespace rararerud_hl::tsd2model
