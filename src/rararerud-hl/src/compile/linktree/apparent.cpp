/*
 * Flattens the scene's nested bodies, links, joints and geometries into flat arrays that refer to
 * each other by index, with one inertia per link. World geometries are entered first, then each
 * body depth first, so the joints, geometries and links of a body form contiguous ranges. An index
 * is the array size just before the push, which makes the order of pushes part of the result.
 * Scaling to a requested total mass comes last because it needs all inertias.
 */
#include "rararerud_hl/compile/linktree/apparent.hpp"

#include "rararerud_hl/asset.hpp"
#include "rararerud_hl/compile/linktree/low/merged_inertia.hpp"
#include "rararerud_hl/model/inertial.hpp"

#include <vorrik_utils/error.hpp>

#include <fmt/format.h>

#include <string_view>

namespace rararerud_hl::compile::linktree::apparent {

namespace {

namespace tsd = tarquen_scene_descriptor;
namespace merged_inertia = low::merged_inertia;
using model::apparent::ApparentBody;
using model::apparent::ApparentModel;
using model::apparent::BodyKind;
using model::apparent::NameTable;
using model::inertial::RigidBodyInertia;

// Enters a name that must be new; a repeat is a broken invariant.
void enter_unique(NameTable& table, const std::optional<std::string>& name, std::size_t index,
                  std::string_view duplicate_format) {
    // Unnamed elements are not entered, so they never collide with one another.
    if (!name) return;
    if (!table.emplace(*name, index).second) vorrik_utils::panic(fmt::runtime(duplicate_format), *name);
}

// Enters a name, a repeat replacing the earlier entry.
void enter_latest(NameTable& table, const std::optional<std::string>& name, std::size_t index) {
    if (name) table.insert_or_assign(*name, index);
}

// Single use: `build` can only be called on an rvalue and moves the result out. The mesh set is
// held by reference and must outlive the builder.
class ApparentModelBuilder {
public:
    ApparentModelBuilder(const asset::MeshModelSet& meshes, const tsd::others::CompileOptions& options)
        : meshes_(meshes), bounds_{options.bound_mass, options.bound_inertia} {}

    ApparentModelBuild build(const tsd::World& world) && {
        for (const auto& geometry : world.hierarchy.geoms) add_geometry(geometry, std::nullopt);
        for (const auto& body : world.hierarchy.bodies) add_body(body);
        // Static links carry no inertia, so the total is the moving links'.
        if (const auto total = world.compile_options.total_mass) {
            model::inertial::scale_to_total_mass(result_.inertias.inertias, *total);
        }
        return std::move(result_);
    }

private:
    ApparentModel& model() { return result_.model; }

    // Geometry names share one table for the whole model, so a world geometry and a link geometry
    // cannot have the same name. World geometries pass no link.
    std::size_t add_geometry(const tsd::multibody::geom::Geometry& geometry, std::optional<std::size_t> link) {
        const std::size_t index = model().geometries.size();
        model().geometries.push_back({geometry, link});
        enter_unique(model().geometry_names, geometry.name, index, "Duplicate geom name '{}' ");
        return index;
    }

    // Picks the kind by priority: a free body is floating even if its root link has joints,
    // otherwise root joints make it jointed, otherwise it is fixed. The links record `body_index`
    // before the body itself is pushed, which holds because nothing in the recursion adds bodies.
    void add_body(const tsd::multibody::Body& body) {
        const std::size_t body_index = model().bodies.size();
        ApparentBody apparent;
        apparent.name = body.link.name;
        bool starts_static = false;
        if (body.free) {
            apparent.kind = BodyKind::Floating;
            apparent.floating_base = model().floating_bases.size();
            model().floating_bases.push_back({body.free->name, body.free->friction_loss, body.free->armature,
                                              body.free->damping, body_index, model::joint::kUnsetIndex});
            enter_latest(model().floating_base_names, body.free->name, *apparent.floating_base);
        } else if (!body.link.joints.empty()) {
            if (body.mocap) vorrik_utils::panic("assertion failed: !body.mocap");
            apparent.kind = BodyKind::Jointed;
        } else {
            apparent.kind = BodyKind::Fixed;
            apparent.mocap = body.mocap;
            // Only a fixed body starts static; its links stay so until the first joint on the way
            // down.
            starts_static = true;
        }
        // The sizes before the recursion are the range starts, and the growth is the length: 4
        // joints before and 7 after give {4, 3}.
        const std::size_t first_joint = model().joints.size();
        const std::size_t first_geometry = model().geometries.size();
        const auto [base, count] = build_link_recursive(body.link, std::nullopt, body_index, starts_static);
        apparent.base_link = base;
        apparent.link_count = count;
        apparent.joints = {first_joint, model().joints.size() - first_joint};
        apparent.geometries = {first_geometry, model().geometries.size() - first_geometry};
        model().bodies.push_back(std::move(apparent));
        enter_latest(model().body_names, body.link.name, body_index);
    }

    // Adds `link` and its subtree; returns the link's index and the number of
    // links added.
    std::pair<std::size_t, std::size_t> build_link_recursive(const tsd::multibody::Link& link,
                                                             std::optional<std::size_t> parent, std::size_t body,
                                                             bool parent_is_static) {
        const std::size_t index = model().links.size();
        const std::size_t first_joint = model().joints.size();
        for (const auto& joint : link.joints) {
            // The name is entered with the current size, the index the joint receives from the
            // push that follows.
            enter_unique(model().joint_names, joint.name, model().joints.size(), "Duplicate joint name '{}'");
            model().joints.push_back({joint, index, model::joint::kUnsetIndex});
        }
        // One joint ends the static state for the link and everything below it. In a fixed body
        // with links A, B, C in a chain and a hinge on B, A is static while B and C are not,
        // although C has no joint.
        const bool is_static = link.joints.empty() && parent_is_static;
        // Pushed before the children are visited, so that `inertias[i]` belongs to `links[i]`. The
        // inertia of a static link is not computed, so its inertial data cannot fail here.
        result_.inertias.inertias.push_back(is_static ? RigidBodyInertia::zero()
                                                      : inertia_of(link, index, parent.has_value()));

        model::link::ApparentLink apparent;
        apparent.parent = parent;
        // A link without joints keeps the range unset rather than empty; the mass check of the
        // link tree relies on this to recognise it.
        if (!link.joints.empty()) apparent.joints = model::link::IndexRange{first_joint, link.joints.size()};
        for (const auto& geometry : link.geoms) apparent.geoms.push_back(add_geometry(geometry, index));
        apparent.name = link.name;
        apparent.local_rotation = link.local_rotation;
        apparent.body = body;
        apparent.local_translation = link.local_translation;
        apparent.gravcomp = link.gravcomp;
        apparent.disable_self_collision = link.disable_self_collision;
        // The link must be in the array before the recursion: its children take the following
        // indices and add themselves to its `children`.
        model().links.push_back(std::move(apparent));
        enter_unique(model().link_names, link.name, index, "Duplicate link id '{}'");
        // The parent is reached by index because pushes may have reallocated the array, leaving a
        // reference dangling.
        if (parent) model().links[*parent].children.push_back(index);

        for (const auto& child : link.children) build_link_recursive(child, index, body, is_static);
        // Counts the link and all its descendants: index 5 with 8 links at the end gives 3.
        return {index, model().links.size() - index};
    }

    // Zero moments pass here: a point mass or a rod is judged once merged
    // with its parent, against the axes its joints turn about. A link fixed
    // to another is judged only with it, whatever its own moments.
    RigidBodyInertia inertia_of(const tsd::multibody::Link& link, std::size_t index, bool has_parent) const {
        using model::inertial::Moments;
        const Moments rule = merged_inertia::judged_merged(link, has_parent) ? Moments::any : Moments::non_negative;
        try {
            return model::inertial::compute_inertial_attrs(link.inertial, link.geoms, kUpAxis, meshes_, bounds_, rule);
        } catch (const model::inertial::Error& failure) {
            // The inertia computation does not know which link it serves, so the link's name and
            // index are added to the failure here.
            throw tsd2model::CompileError(
                tsd2model::CompileError::InvalidInertia{failure.reason(), link.name, failure.geometry(), index});
        }
    }

    const asset::MeshModelSet& meshes_;
    model::inertial::MassBounds bounds_;
    ApparentModelBuild result_;
};

}  // namespace

ApparentModelBuild build_apparent_model(const tsd2model::BuildContext& context) {
    // The mesh set must already be a component of the model when the link tree is compiled.
    const auto& meshes = context.model.components().get<asset::MeshModelSet>();
    return ApparentModelBuilder(meshes, context.world.compile_options).build(context.world);
}

}  // namespace rararerud_hl::compile::linktree::apparent
