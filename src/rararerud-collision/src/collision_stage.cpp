/*
 * Runs the narrow phase for one step: it turns the broad phase's collider pairs into contacts in
 * the state, then derives the active contacts and their constraint data in the pipeline entries.
 * The constraint plugin reads both later in the step. The broad phase must have filled its pairs
 * first. When contacts or constraints are disabled, the results of earlier steps are cleared
 * instead.
 */
#include "rararerud_collision/plugin.hpp"

#include "rararerud_collision/low/active.hpp"
#include "rararerud_collision/low/detect.hpp"

#include "rararerud_broadphase/impls/data.hpp"
#include "rararerud_hl/model/geom_sizes.hpp"
#include "rararerud_broadphase/impls/model.hpp"
#include "rararerud_broadphase/step_budget.hpp"
#include "rararerud_core/model/options.hpp"
#include "rararerud_core/model/scene.hpp"
#include "rararerud_core/pipeline/world_or_model.hpp"
#include "rararerud_core/query.hpp"
#include "vorrik_utils/mem/room.hpp"

namespace rararerud_collision::plugin {

namespace {

namespace rc = rararerud_core;
using low::data::ContactData;
using low::data::ContactPipelineData;

}  // namespace

void CollisionStage::run_with_mems(rc::graph::StepContext ctx, vorrik_utils::mem::ObjectPools& mems) const {
    const auto& options = rc::query::query<const rc::model::options::Options>(ctx.model.components());
    auto& entries = ctx.pipeline.entries;
    // Returning without clearing would leave the last step's contacts for later readers. Both
    // lookups tolerate a missing component, so a world that has not yet run a collision step
    // passes through.
    if (options.disable_constraints || options.disable_contacts) {
        if (auto* contacts = ctx.state.components.find_mut<ContactData>()) contacts->set.clear_contacts();
        if (auto* pipeline = entries.find_mut<ContactPipelineData>()) pipeline->clear();
        return;
    }
    const auto& [contact_model, scene, collision, complex, broad] =
        rc::query::query<const low::model::ContactModel, const rc::model::scene::LowPhyScene,
                         const low::model::CollisionOptions, const low::model::ComplexLowCollisionShapes,
                         const rararerud_broadphase::impls::model::BroadPhaseModel>(ctx.model.components());
    const auto& world = ctx.state.components;
    const auto& model = ctx.model.components();
    const auto& kinematics = rc::pipeline::world_or_model<rc::data::kinematics::LinkKinematics>(ctx.state, ctx.model);
    const auto& transforms = rc::pipeline::world_or_model<rc::data::kinematics::GlobalTransforms>(ctx.state, ctx.model);
    const auto& materials = rc::pipeline::world_or_model<rc::model::collider::PhysMaterials>(ctx.state, ctx.model);
    using rararerud_hl::model::collider::GeomSizes;
    // Sizes in the state take precedence over the model's. With neither present the pointer is
    // null and is handed to the detector as such.
    const GeomSizes* sizes = world.find<GeomSizes>() ? world.find<GeomSizes>() : model.find<GeomSizes>();
    auto& contacts = ctx.state.components.get_mut<ContactData>().set;
    ctx.pipeline.ensure<ContactPipelineData>();
    auto& pipeline = entries.get_mut<ContactPipelineData>();
    const auto& pairs = entries.get<rararerud_broadphase::impls::data::BroadPhasePairs>().pairs;
    // The pair count is checked before the detector starts, so the check comes ahead of the
    // per-pair work.
    rararerud_broadphase::check_step_budget(pairs.size(), rararerud_broadphase::kMaxStepPairs, "collision pairs");

    // The detector is borrowed from the object pools, as are the buffers that
    // `compute_active_contacts` takes through `mems`.
    auto detector = mems.take<low::detect::CollisionDetector>();
    detector->execute(pairs, {scene, transforms.transforms, complex, collision, broad.collider_geometries, sizes},
                      contacts);
    // Needs the detector's finished contact list, because active contacts refer to their contact
    // by its index in that list.
    low::active::compute_active_contacts(contacts, pipeline,
                                         {scene, kinematics, transforms, contact_model, options, materials,
                                          collision.override_contact_margin},
                                         mems);
    // Cleared even when the model does not want the map, so no indices from an earlier step's
    // contact list survive.
    pipeline.collider_to_contact.clear(scene.colliders.size());
    if (contact_model.collider_to_contact) {
        // Each contact is entered twice, once per collider: 10 contacts need room for 20 entries.
        vorrik_utils::mem::make_room(pipeline.collider_to_contact.entries, 2 * contacts.contacts.size());
        for (std::uint64_t i = 0; i < contacts.contacts.size(); ++i) {
            // The stored index points into `contacts.contacts`, not into the active contacts.
            // Contact 3 between colliders 5 and 9 is filed as 3 under both 5 and 9.
            pipeline.collider_to_contact.add(contacts.contacts[i].collider_a, i);
            pipeline.collider_to_contact.add(contacts.contacts[i].collider_b, i);
        }
    }
}

}  // namespace rararerud_collision::plugin
