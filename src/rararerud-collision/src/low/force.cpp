/*
 * Turns the solved contact rows into one force and one torque per active contact, stored in the
 * pipeline data. Each row's impulse is divided by the timestep and added along the axis that its
 * index selects.
 */
#include "rararerud_collision/low/force.hpp"

#include "rararerud_collision/low/data.hpp"
#include "rararerud_collision/low/model.hpp"

#include "rararerud_core/model/model.hpp"
#include "rararerud_core/model/options.hpp"
#include "rararerud_core/query.hpp"
#include "vorrik_utils/check.hpp"

namespace rararerud_collision::low::force {

void compute_contact_forces(rararerud_core::graph::StepContext ctx) {
    const auto* contact_model = ctx.model.components().find<model::ContactModel>();
    if (contact_model == nullptr) return;
    ctx.pipeline.ensure<data::ContactPipelineData>();
    auto& pipeline = ctx.pipeline.entries.get_mut<data::ContactPipelineData>();
    auto& out = pipeline.forces;
    // Emptied before the next return, so switching the option off or having no contact data leaves
    // empty lists rather than the previous step's values.
    out.forces.clear();
    out.torques.clear();
    const auto* contacts = ctx.state.components.find<data::ContactData>();
    if (!contact_model->compute_contact_forces || contacts == nullptr) return;
    const data::ContactSet& set = contacts->set;
    out.forces.assign(set.active_contacts.size(), Eigen::Vector3f::Zero());
    out.torques.assign(set.active_contacts.size(), Eigen::Vector3f::Zero());
    const float dt = rararerud_core::query::query<const rararerud_core::model::options::Options>(ctx.model.components()).timestep;
    for (const data::ContactRow& row : pipeline.rows) {
        // This check also covers the unchecked index below, as both output lists have the length
        // of active_contacts.
        const data::ActiveContact& active = vorrik_utils::check::at(set.active_contacts, row.active_contact);
        const Eigen::Vector3f axis = active.get_axis(row.sub_index, set.contacts, pipeline.constraints);
        // Normal and slide rows push along their axis; other kinds turn about it. A lambda of 0.02
        // with a timestep of 0.01 adds 2 along the axis.
        const bool linear = row.kind == data::ContactRowKind::Normal || row.kind == data::ContactRowKind::Slide;
        (linear ? out.forces : out.torques)[row.active_contact] += axis * (row.lambda / dt);
    }
}

}  // namespace rararerud_collision::low::force
