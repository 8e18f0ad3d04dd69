/*
 * Copies contact forces and the collider-to-contact index from the pipeline's data into the
 * state's `ContactReport`. Each part is filled only when the contact model asks for it and neither
 * constraints nor contacts are disabled; otherwise it is reset, so after a run a part holds that
 * run's values or is empty.
 */
#include "rararerud_collision/low/report.hpp"

#include "rararerud_collision/low/model.hpp"

#include "rararerud_core/model/model.hpp"
#include "rararerud_core/model/options.hpp"
#include "rararerud_core/query.hpp"

namespace rararerud_collision::low::report {

void ContactReportStage::run(rararerud_core::graph::StepContext ctx) const {
    const auto& [contact_model, options] =
        rararerud_core::query::query<const model::ContactModel, const rararerud_core::model::options::Options>(
            ctx.model.components());
    const bool off = options.disable_constraints || options.disable_contacts;
    const auto& pipeline = ctx.pipeline.entries.get<data::ContactPipelineData>();
    auto& report = ctx.state.components.get_mut<ContactReport>();
    if (!off && contact_model.report_contact_forces) {
        // An optional that already holds a value is kept, so `assign` can reuse its storage from
        // run to run.
        if (!report.forces) report.forces.emplace();
        report.forces->forces.assign(pipeline.forces.forces.begin(), pipeline.forces.forces.end());
        report.forces->torques.assign(pipeline.forces.torques.begin(), pipeline.forces.torques.end());
    } else {
        // Without the reset, an earlier run's forces would stay readable after reporting or
        // contacts were switched off.
        report.forces.reset();
    }
    if (!off && contact_model.report_contacting_geoms) {
        if (!report.contacts) report.contacts.emplace();
        report.contacts->entries.assign(pipeline.collider_to_contact.entries.begin(),
                                        pipeline.collider_to_contact.entries.end());
        report.contacts->heads.assign(pipeline.collider_to_contact.heads.begin(),
                                      pipeline.collider_to_contact.heads.end());
    } else {
        report.contacts.reset();
    }
}

}  // namespace rararerud_collision::low::report
