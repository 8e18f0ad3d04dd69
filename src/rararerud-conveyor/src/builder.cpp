/*
 * Turns the declared conveyors into per-collider records and hooks them into the step. The build
 * reads every description first, then resolves each one's joint and body names to low-level
 * indices and its axis and roller point to the low-level link's frame, refusing what cannot be
 * resolved. The records go into the model as one component, and the surface-velocity stage and the
 * constraint plug-in are registered beside it. The contact model and its collision stage must
 * already exist.
 */
#include "rararerud_conveyor/builder.hpp"

#include "rararerud_conveyor/plugin.hpp"

#include <rararerud_collision/builder.hpp>
#include <rararerud_collision/compile.hpp>
#include <rararerud_collision/low/model.hpp>
#include <rararerud_collision/plugin.hpp>
#include <rararerud_core/pipeline/constraints/build.hpp>
#include <rararerud_core/pipeline/union.hpp>
#include <rararerud_hl/model/apparent.hpp>
#include <rararerud_hl/refuse.hpp>
#include <vorrik_utils/type_key.hpp>

#include <fmt/format.h>

#include <variant>

namespace rararerud_conveyor {

namespace {

namespace core_pipeline = rararerud_core::pipeline;

using rararerud_hl::error::refuse;

/// One description's records, one per collider of the body's geometries.
void build_one(const ConveyorDesc& desc, const rararerud_hl::model::apparent::ApparentModel& apparent,
               const rararerud_core::model::scene::LowPhyScene& scene, std::vector<LowConveyor>& out) {
    const auto joint = apparent.joint_names.find(desc.joint);
    if (joint == apparent.joint_names.end()) refuse(fmt::format("Joint name: '{}' not found in the model", desc.joint));
    const std::uint64_t low_joint = apparent.joints.at(joint->second).low_joint;
    // A belt speed needs one joint rate; more DOFs would fail every step.
    if (scene.joint_at(low_joint).num_dof() != 1) {
        refuse(fmt::format("conveyor '{}': driving joint '{}' must have exactly one degree of freedom", desc.name, desc.joint));
    }
    const auto link = apparent.link_names.find(desc.body);
    if (link == apparent.link_names.end()) refuse(fmt::format("Link id '{}' not found in the model", desc.body));
    const auto& map = apparent.link_low_maps.at(link->second);
    const auto* run = std::get_if<rararerud_hl::model::link::LowLinkMap::Link>(&map.target);
    if (run == nullptr) refuse("conveyor cannot be a mocap");

    Eigen::Vector3f axis(desc.axis[0], desc.axis[1], desc.axis[2]);
    Eigen::Vector3f rollpos(desc.rollpos[0], desc.rollpos[1], desc.rollpos[2]);
    // A direction takes only the rotation of the offset, while the roller point below needs the
    // full transform. Without an offset the axis is used as given.
    if (map.offset) axis = map.offset->rotation.transpose() * axis;
    rollpos = map.transform_point_to_low(rollpos);
    // A zero axis would give every contact NaN surface velocities.
    if (!(axis.norm() > 0.0f) || !std::isfinite(axis.norm())) {
        refuse(fmt::format("conveyor '{}': axis must be a finite, nonzero vector", desc.name));
    }
    axis /= axis.norm();
    // A link can map to a run of low-level links; the last one is used, so first 4 and count 3
    // give link 6.
    const std::uint64_t low_link = run->first + run->count - 1;
    for (const std::size_t g : apparent.links.at(link->second).geoms) {
        // Geometries without low-level colliders are skipped, so a body may yield no records at
        // all.
        if (g >= apparent.geom_low_maps.size() || !apparent.geom_low_maps[g].present) continue;
        const auto& colliders = apparent.geom_low_maps[g];
        for (std::uint64_t k = 0; k < colliders.collider_count; ++k) {
            out.push_back({low_joint, colliders.first_collider + k, low_link, desc.gain, axis, rollpos, desc.kind});
        }
    }
}

}  // namespace

std::vector<rararerud_hl::tsd2model::PluginDep> ConvyorModelBuilder::deps() const {
    // The contact builder must run first: the build below changes the ContactModel and places a
    // stage after CollisionStage.
    return {rararerud_hl::tsd2model::dep_on<rararerud_collision::builder::ContactModelBuilder>()};
}

void ConvyorModelBuilder::build(rararerud_hl::tsd2model::BuildContext& context) const {
    const auto& plugins = context.world.extension.plugins;
    const auto declared = plugins.find(std::string(kConveyorPluginName));
    if (declared == plugins.end()) return;
    auto& model = context.model;
    const auto& apparent = model.components().get<rararerud_hl::model::apparent::ApparentModel>();
    const auto& scene = model.components().get<rararerud_core::model::scene::LowPhyScene>();

    ConveyorModel out;
    for (const auto& instance : declared->second.instances) out.descs.push_back(ConveyorDesc::from_plug(instance));
    // Each link's owner starts at the number of descriptions, a value no index reaches, meaning
    // none yet. With three conveyors it is 3; once conveyor 0 claims a body, conveyor 2 finds 0 <
    // 2 there and is refused.
    std::vector<std::size_t> owner(apparent.links.size(), out.descs.size());
    for (std::size_t i = 0; i < out.descs.size(); ++i) {
        const ConveyorDesc& desc = out.descs[i];
        // Two conveyors on one body would file each contact twice and fail every step.
        if (const auto link = apparent.link_names.find(desc.body); link != apparent.link_names.end()) {
            std::size_t& first = owner.at(link->second);
            if (first < i) {
                refuse(fmt::format("conveyor '{}': body '{}' already carries conveyor '{}'", desc.name, desc.body,
                                   out.descs[first].name));
            }
            first = i;
        }
        build_one(desc, apparent, scene, out.conveyors.conveyors);
    }

    if (!out.conveyors.conveyors.empty()) {
        model.components_mut().get_mut<rararerud_collision::low::model::ContactModel>().collider_to_contact = true;
    }
    if (model.components().contains<ConveyorModel>()) {
        refuse(fmt::format("data already exists {}", vorrik_utils::type_name<ConveyorModel>()));
    }
    model.add_module(std::move(out));
    model.components_mut()
        .get_mut<core_pipeline::plugin_set::GenericPluginSet<core_pipeline::constraints::plugin::ConstraintPlugin>>()
        .add(BuildConveyorConstraint{});
    auto& step = context.pipelines.step;
    step.add<ComputeSurfaceVels, rararerud_collision::plugin::CollisionStage>({});
    // Contact rows carry the surface velocities, so these must be filed after contacts are found
    // and before rows are built; the added dependencies fix that order in the graph.
    step.add_dep<core_pipeline::union_::UnionStage, ComputeSurfaceVels>();
    step.add_dep<core_pipeline::constraints::BuildConstraints, ComputeSurfaceVels>();
}

}  // namespace rararerud_conveyor
