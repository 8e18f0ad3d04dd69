/*
 * Turns a scene source into a compiled world, in stages that each rely on the one before.
 * Scene-wide data and per-prim schemas are read first, then bodies, joints, materials and shapes
 * are resolved into one scene graph. The graph's results are copied into the world, and each
 * parentless body becomes the root of a link tree. The world is validated last, and a failure
 * throws instead of returning a partial result.
 */
#include "usd2tsd/convert.hpp"

#include "usd2tsd/error.hpp"
#include "usd2tsd/geom.hpp"
#include "usd2tsd/joint.hpp"
#include "usd2tsd/material.hpp"
#include "usd2tsd/schema/usd_physics.hpp"
#include "vorrik_utils/path.hpp"

#include <algorithm>

namespace usd2tsd::convert {

namespace tsd = tarquen_scene_descriptor;

graph::PendingSchemas collect_pending_schemas(const UsdSceneSource& stage, std::string_view path,
                                              diagnostic::ConverterDiagnostics& diagnostics) {
    graph::PendingSchemas pending;
    for (const std::string& prim : stage.prim_paths()) {
        // A new context for each prim keeps the entries recorded below tied to the prim that was
        // just read.
        tarquen_usd_scene::UsdSchemaReadContext context;
        if (auto body = stage.read_body(prim, context)) pending.rigid_bodies.push_back({std::move(*body), prim});
        if (auto joint = stage.read_joint(prim, context)) pending.joints.push_back(std::move(*joint));
        if (auto material = stage.read_material(prim, context)) pending.materials.push_back(std::move(*material));
        if (auto geometry = stage.read_geometry(prim, context)) pending.geometries.push_back(std::move(*geometry));
        diagnostics.record_schema_context(path, context);
    }
    return pending;
}

CompiledUsd convert(const UsdSceneSource& source, const std::filesystem::path& path) {
    const std::string file = vorrik_utils::path::display(path);
    CompiledUsd out;
    out.composition_diagnostics = source.composition_diagnostics();
    auto& diagnostics = out.diagnostics;
    tarquen_usd_scene::UsdSchemaReadContext context;
    graph::SceneGraph graph;

    const tarquen_usd_scene::UsdSceneData scene_data = source.read_scene_data(context);
    diagnostics.record_schema_context(file, context);
    for (const auto& articulation : scene_data.articulations) {
        if (articulation.filtered_pairs)
            diagnostics.record_unsupported_path(
                file, articulation.path, "PhysicsFilteredPairsAPI.filteredPairs",
                "articulation-level filtered pairs cannot be represented by TSD link pairs");
        graph.add_articulation(articulation);
    }
    graph::PendingSchemas pending = collect_pending_schemas(source, file, diagnostics);
    // Joints may only name bodies collected by this call, so it has to run before resolve_joints,
    // which fails on an unknown target.
    joint::resolve_rigid_bodies(file, pending.rigid_bodies, graph, diagnostics);
    joint::resolve_joints(file, pending.joints, graph, diagnostics);
    joint::check_joint_frames(source, file, graph, diagnostics);
    // Materials go in before shapes because the shapes look up their friction, density and visual
    // keys in the graph.
    material::build_materials(std::move(pending.materials), graph);
    geom::build_geoms(source, file, std::move(pending.geometries), graph, diagnostics);
    graph.validate_collision_ignore_link_pairs(file, diagnostics);

    tsd::World& world = out.world;
    world.assets = graph.assets;
    world.actuators = graph.actuators;
    world.source_path = path;
    schema::usd_physics::collect_physics_scene(scene_data, world);
    world.collision_ignores = graph.get_collision_ignore_link_pairs();
    world.equality_constraint_set.welds = graph.welds;

    std::vector<std::string> roots;
    // A body has no parent link either when no joint holds it or when its joint hangs it from the
    // world; both kinds become roots.
    for (const auto& body : graph.rigid_bodies.items())
        if (!graph.parent_link(body)) roots.push_back(body);
    // Sorting makes the order of bodies in the world independent of the order in which the graph
    // collected them.
    std::stable_sort(roots.begin(), roots.end());
    for (const auto& root : roots) {
        tsd::multibody::Body body;
        body.link = joint::build_link(source, graph, root);
        body.mocap = false;
        const bool tied = graph.joint_edges.contains(root);
        // Only a root that is neither jointed to the world nor kinematic may float. It takes the
        // name of a free joint prim if one named this body.
        if (!tied && !graph.kinematic_links.contains(root)) {
            tsd::multibody::FreeJoint free;
            if (const auto name = graph.floating_joint_names.find(root); name != graph.floating_joint_names.end())
                free.name = name->second;
            body.free = free;
        }
        world.hierarchy.bodies.push_back(std::move(body));
    }
    world.hierarchy.geoms = graph.world_geoms;

    if (auto failure = world.validate_structure()) throw ConvertError(*failure);
    if (auto failure = world.validate_gaussian_splat_references()) throw ConvertError(*failure);
    // Reached only after both validations pass, so a conversion that throws does not log this
    // summary.
    diagnostics.emit_logs();
    return out;
}

CompiledUsd compile_file(const std::filesystem::path& path) {
    const StageSceneSource source(tarquen_usd_scene::UsdStage::open(path));
    return convert(source, path);
}

}  // namespace usd2tsd::convert
