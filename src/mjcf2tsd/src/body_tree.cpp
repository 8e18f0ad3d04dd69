/*
 * Compiles the body tree by recursion: compile_node dispatches on the element kind, and each
 * element yields a small World that its parent merges or absorbs. At world level the pieces stay
 * in the hierarchy's lists; compile_body moves its children's pieces into its own link and turns
 * nested bodies into child links. The in_body flag tells the two cases apart: it starts false,
 * turns true below a body, and passes unchanged through frames and replicates. Pieces are merged
 * in document order. The context, with its options, attach models and recorder, is shared by the
 * whole recursion.
 */
#include "mjcf2tsd/body_tree.hpp"

#include "mjcf2tsd/attach.hpp"
#include "mjcf2tsd/body.hpp"
#include "mjcf2tsd/located.hpp"
#include "mjcf2tsd/replicate.hpp"

#include <common_compiler/error.hpp>
#include <mjcf/model/meta.hpp>
#include <tarquen_scene_descriptor/tools/error.hpp>

#include <fmt/format.h>

namespace mjcf2tsd {
namespace {

namespace mb = tsd::multibody;
using common_compiler::LoadError;

std::string debug_name(const std::optional<std::string>& name) {
    return name ? fmt::format("Some(\"{}\")", *name) : "None";
}

// Declared ahead because bodies, frames and replicates call back into it for their children.
tsd::World compile_node(const mjcf::TreeNode& node, BodyTreeContext& context, bool in_body);

// A geom weighs nothing (it adds no mass or inertia to its body) when the
// body's inertia does not come from geoms or its group is out of the range.
void exclude_from_inertia(std::vector<mb::geom::Geometry>& geoms, const CompileOptions& options) {
    // Both ends belong to the range: with 0 to 2, a geom in group 2 keeps its mass and one in
    // group 3 loses it.
    const auto [low, high] = options.inertia_group_range;
    for (mb::geom::Geometry& geom : geoms) {
        const std::int32_t group = geom.visual.group;
        if (options.inertia_from_geom == mjcf::LimitedType::False || group < low || group > high) geom.inertial.mass = 0.0F;
    }
}

// Builds one link with its joints, absorbs the compiled children and returns a world whose
// hierarchy holds exactly one body.
tsd::World compile_body(const mjcf::Body& body, BodyTreeContext& context, bool in_body) {
    const std::string owner = fmt::format("body {}", debug_name(body.name));
    mb::Link link;
    link.name = body.name;
    link.local_translation = position_of(body.pos);
    link.local_rotation = OrientationCompiler::compile({body.quat, body.euler, body.axis_angle, body.xy_axes, body.z_axis},
                                                       context.options, owner);
    // With True an <inertial> element is ignored and the geoms decide. Otherwise it is used if
    // present, and with False exclude_from_inertia also zeroes the geoms' mass.
    const bool from_geoms = context.options.inertia_from_geom == mjcf::LimitedType::True;
    if (body.inertial && !from_geoms) {
        link.inertial = at_element(body.inertial->info,
                                   [&] { return compile_inertia(*body.inertial, context.options, debug_name(body.name)); });
    }
    link.gravcomp = body.gravcomp;

    // Pointers into body.joints, so a free joint can be taken out of the list without copying or
    // changing the parsed model.
    std::vector<const mjcf::Joint*> joints;
    for (const mjcf::Joint& joint : body.joints) joints.push_back(&joint);
    std::optional<mb::FreeJoint> free;
    if (body.free_joint) {
        // A <freejoint> excludes all <joint> elements, while a <joint> of type free may stand
        // beside others, as the branch below shows.
        if (!joints.empty()) {
            throw LoadError::compile("<freejoint> can not be defined together with <joint> at " + debug_name(body.name));
        }
        free = mb::FreeJoint{body.free_joint->name, 0.0F, 0.0F};
    } else {
        for (auto it = joints.begin(); it != joints.end(); ++it) {
            if ((*it)->type != mjcf::JointType::Free) continue;
            free = at_element((*it)->info, [&] { return compile_free_joint(**it); });
            // erase invalidates the iterator, so the loop must stop right away. A second free
            // joint therefore stays in the list and is caught further down.
            joints.erase(it);
            break;
        }
    }
    // A nested free joint or mocap flag would vanish; refuse it instead.
    if (in_body && (free || body.mocap)) {
        throw LoadError::compile(fmt::format("{} at {} is allowed only on a child of the world body",
                                             free ? "a free joint" : "mocap", debug_name(body.name)));
    }
    for (const mjcf::Joint* joint : joints) {
        if (joint->type == mjcf::JointType::Free) {
            throw LoadError::compile("multiple <joint type=\"free\"> are defined at " + debug_name(body.name));
        }
        link.joints.push_back(at_element(joint->info, [&] { return compile_joint(*joint, context.options); }));
    }

    std::vector<tsd::World> parts;
    parts.reserve(body.child_nodes.size() + 1);
    for (const mjcf::TreeNode& node : body.child_nodes) {
        // Whatever lies below this body is inside a body, whether or not this one is at world
        // level.
        tsd::World child = compile_node(node, context, true);
        // Only the link is kept. That loses nothing, because free joints and mocap flags on nested
        // bodies have been refused by this point.
        for (mb::Body& nested : child.hierarchy.bodies) link.children.push_back(std::move(nested.link));
        auto& h = child.hierarchy;
        std::move(h.geoms.begin(), h.geoms.end(), std::back_inserter(link.geoms));
        std::move(h.lights.begin(), h.lights.end(), std::back_inserter(link.lights));
        std::move(h.cameras.begin(), h.cameras.end(), std::back_inserter(link.cameras));
        std::move(h.sites.begin(), h.sites.end(), std::back_inserter(link.sites));
        std::move(h.gaussian_splats.begin(), h.gaussian_splats.end(), std::back_inserter(link.gaussian_splats));
        // The hierarchy now belongs to the link. Resetting it leaves only the child's other
        // content, such as the assets of an attached model, for the merge; otherwise emptied
        // bodies would be merged as well.
        h = mb::Hierarchy{};
        parts.push_back(std::move(child));
    }
    tsd::World accumulator = merge_in_order(std::move(parts));
    // Has to follow the loop, so that geoms arriving through frames, replicates and attachments
    // are covered too. Geoms of nested bodies sit in their own links and are not touched here.
    exclude_from_inertia(link.geoms, context.options);
    mb::Body out;
    out.link = std::move(link);
    out.mocap = body.mocap;
    out.free = std::move(free);
    accumulator.hierarchy.bodies.push_back(std::move(out));
    return accumulator;
}

// A frame leaves no node of its own: its pose is applied to each child's hierarchy and the
// children move up to the parent.
tsd::World compile_frame(const mjcf::Frame& frame, BodyTreeContext& context, bool in_body) {
    const Eigen::Quaternionf rotation = OrientationCompiler::compile(
        {frame.quat, frame.euler, frame.axis_angle, frame.xy_axes, frame.z_axis}, context.options, "frame");
    std::vector<tsd::World> parts;
    parts.reserve(frame.nodes.size());
    for (const mjcf::TreeNode& node : frame.nodes) {
        tsd::World child = compile_node(node, context, in_body);
        // Children come back with inner frames already applied, so nested poses compose from the
        // inside out.
        child.hierarchy.apply_transform(rotation, position_of(frame.pos));
        parts.push_back(std::move(child));
    }
    return merge_in_order(std::move(parts));
}

/// The children are compiled once; the copies are clones of them.
tsd::World compile_replicate(const mjcf::Replicate& replicate, BodyTreeContext& context, bool in_body) {
    // The recorder is opened before the children compile and closed after the copies are made.
    // Nested replicates open and close in between, so the calls pair up like brackets.
    context.recorder.open();
    std::vector<tsd::World> parts;
    parts.reserve(replicate.child_nodes.size());
    for (const mjcf::TreeNode& node : replicate.child_nodes) parts.push_back(compile_node(node, context, in_body));
    const tsd::World children = merge_in_order(std::move(parts));
    tsd::World copies = replicate_copies(children, replicate, context.options, context.recorder);
    context.recorder.close();
    return copies;
}

/// One item of the body tree at world level; the owning body moves it
/// into its link.
template <class Item>
tsd::World world_item(std::vector<Item> mb::Hierarchy::*list, Item item) {
    tsd::World out;
    (out.hierarchy.*list).push_back(std::move(item));
    return out;
}

// Picks the compiler for the element kind at compile time. Bodies, frames and replicates recurse;
// the others are leaves that give a world with one item, or, for attach, a copy of a compiled
// model.
tsd::World compile_element(const mjcf::TreeNode& node, BodyTreeContext& context, bool in_body) {
    return std::visit(
        [&](const auto& element) -> tsd::World {
            using T = std::decay_t<decltype(element)>;
            if constexpr (std::is_same_v<T, mjcf::Body>) {
                return compile_body(element, context, in_body);
            } else if constexpr (std::is_same_v<T, mjcf::Frame>) {
                return compile_frame(element, context, in_body);
            } else if constexpr (std::is_same_v<T, mjcf::Geom>) {
                return world_item(&mb::Hierarchy::geoms, compile_geom(element, context.options));
            } else if constexpr (std::is_same_v<T, mjcf::Replicate>) {
                return compile_replicate(element, context, in_body);
            } else if constexpr (std::is_same_v<T, mjcf::Attach>) {
                tsd::World attached = compile_attach(element, context.attach_models);
                // Inside a body the bodies become links: a free joint or mocap flag would vanish.
                for (const mb::Body& nested : attached.hierarchy.bodies) {
                    if (in_body && (nested.free || nested.mocap)) {
                        throw LoadError::compile(fmt::format("attached body {} has a free joint or is mocap, allowed only "
                                                             "on a child of the world body {}",
                                                             debug_name(nested.link.name), element.info));
                    }
                }
                return attached;
            } else if constexpr (std::is_same_v<T, mjcf::Site>) {
                return world_item(&mb::Hierarchy::sites, compile_site(element, context.options));
            } else if constexpr (std::is_same_v<T, mjcf::Light>) {
                return world_item(&mb::Hierarchy::lights, compile_light(element, context.options));
            } else if constexpr (std::is_same_v<T, mjcf::Camera>) {
                return world_item(&mb::Hierarchy::cameras, compile_camera(element, context.options));
            } else {
                // A node kind added to the variant without a branch stops the build here instead
                // of being handled as a splat.
                static_assert(std::is_same_v<T, mjcf::GaussianSplat>);
                return world_item(&mb::Hierarchy::gaussian_splats, compile_gaussian_splat(element, context.options));
            }
        },
        static_cast<const mjcf::TreeNodeKinds&>(node));
}

// The single entry for every node. Reading info through the visitor requires each kind to have
// that field, and wrapping at each level ties a failure to the element being compiled.
tsd::World compile_node(const mjcf::TreeNode& node, BodyTreeContext& context, bool in_body) {
    const std::string& info =
        std::visit([](const auto& element) -> const std::string& { return element.info; },
                   static_cast<const mjcf::TreeNodeKinds&>(node));
    return at_element(info, [&] { return compile_element(node, context, in_body); });
}

}  // namespace

tsd::World compile_world_bodies(const std::vector<mjcf::WorldBody>& world_bodies, BodyTreeContext& context) {
    std::vector<tsd::World> parts;
    for (const mjcf::WorldBody& world : world_bodies) {
        // Several world bodies are joined as if their children stood in one. The false marks these
        // nodes as world level, where free joints and mocap are allowed.
        for (const mjcf::TreeNode& node : world.child_nodes) parts.push_back(compile_node(node, context, false));
    }
    return merge_in_order(std::move(parts));
}

}  // namespace mjcf2tsd
