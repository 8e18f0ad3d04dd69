#pragma once

// From a world's contact records to its active contacts: gap test, material
// mixing, friction override, normal relative velocity and constraint axes.

#include "rararerud_collision/low/data.hpp"
#include "rararerud_collision/low/model.hpp"

#include "rararerud_core/data/kinematics.hpp"
#include "rararerud_core/model/collider.hpp"
#include "rararerud_core/model/options.hpp"
#include "rararerud_core/model/scene.hpp"
#include "vorrik_utils/mem/object.hpp"

#include <optional>

namespace rararerud_collision::low::active {

/// What `compute_active_contacts` reads besides the contacts.
struct ActiveContactInputs {
    const rararerud_core::model::scene::LowPhyScene& scene;
    const rararerud_core::data::kinematics::LinkKinematics& kinematics;
    const rararerud_core::data::kinematics::GlobalTransforms& transforms;
    const model::ContactModel& contact_model;
    const rararerud_core::model::options::Options& options;
    const rararerud_core::model::collider::PhysMaterials& materials;
    /// Replaces every pair's margin when set.
    std::optional<float> override_contact_margin;
};

/// Rebuilds the active contacts of `set` and the axis lists of `pipeline`
/// (whose other lists are emptied too); contacts inside a pair's gap band
/// are shifted by the gap. Every contact inside the band is active, a
/// `Hard` one too while it separates: the solver's non-negative impulse
/// lets it go, and dropping it would make resting contacts flicker.
/// Contacts whose rows (one normal row and one per axis) pass
/// `kMaxStepContactRows` stop with `StepBudgetExceeded`.
void compute_active_contacts(data::ContactSet& set, data::ContactPipelineData& pipeline,
                             const ActiveContactInputs& inputs, vorrik_utils::mem::ObjectPools& mems);

}  // namespace rararerud_collision::low::active
