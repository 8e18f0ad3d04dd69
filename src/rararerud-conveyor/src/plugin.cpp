/*
 * Connects the conveyors to the step in two places: one stage files the surface velocities, the
 * other joins articulations into constraint islands. Both look up the ConveyorModel component and
 * do nothing in a model without it. The island stage walks the same collider-to-contact map as the
 * velocity stage, so the contacts that refer to a drive's DOF are also the ones that couple it.
 */
#include "rararerud_conveyor/plugin.hpp"

#include "rararerud_conveyor/builder.hpp"

#include <rararerud_collision/low/data.hpp>
#include <rararerud_core/model/options.hpp>
#include <vorrik_utils/check.hpp>

namespace rararerud_conveyor {

namespace col = rararerud_collision::low::data;

void ComputeSurfaceVels::run(rararerud_core::graph::StepContext ctx) const {
    const auto* model = ctx.model.components().find<ConveyorModel>();
    if (model == nullptr) return;
    model->conveyors.build_surface_vels(ctx.model.components().get<rararerud_core::model::scene::LowPhyScene>(), ctx.state,
                                        ctx.pipeline);
}

bool BuildConveyorConstraint::is_active(const rararerud_core::model::Model& model) const {
    const auto& options = model.components().get<rararerud_core::model::options::Options>();
    // Either option alone switches the coupling off.
    return !options.disable_constraints && !options.disable_contacts;
}

void BuildConveyorConstraint::build_constraint_island(rararerud_core::pipeline::constraints::island::UnionContext& ctx) const {
    const auto* model = ctx.model.components().find<ConveyorModel>();
    const auto* contacts = ctx.data.components.find<col::ContactData>();
    const auto* step = ctx.pipeline.entries.find<col::ContactPipelineData>();
    if (model == nullptr || contacts == nullptr || step == nullptr) return;
    const auto& records = contacts->set.contacts;
    const auto& map = step->collider_to_contact;
    for (const LowConveyor& conveyor : model->conveyors.conveyors) {
        const std::uint32_t driver = ctx.link_articulation(ctx.scene.joint_at(conveyor.joint).link);
        map.for_each_contact(conveyor.collider, [&](std::uint64_t k) {
            const col::ContactRecord& c = vorrik_utils::check::at(records, k);
            // The conveyor may be on either side of the record, so the other link is whichever one
            // is not its own.
            const std::uint64_t other = c.link_a == conveyor.link ? c.link_b : c.link_a;
            // The contact's velocity depends on the drive's DOF, so the drive and the touched body
            // must share an island. Link 0 is the world, which has no motion to couple.
            if (other != 0) ctx.dsu.island.unite(driver, ctx.link_articulation(other));
        });
    }
}

}  // namespace rararerud_conveyor
