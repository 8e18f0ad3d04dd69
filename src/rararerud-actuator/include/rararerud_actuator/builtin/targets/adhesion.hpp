#pragma once

// The adhesion target: a link sticks to what it touches. Each step the
// actuator's scalar force is shared equally among the link's current
// contacts and pulls along each contact's normal; no rows, no world state.

#include "rararerud_actuator/builder.hpp"

#include <cstdint>
#include <vector>

namespace rararerud_actuator::builtin::targets::adhesion {

/// Per adhesion actuator the colliders of its link (a model component):
/// target i owns colliders[offsets[i] .. offsets[i + 1]).
struct AdhesionTargets {
    std::vector<std::uint64_t> offsets{0};
    std::vector<std::uint64_t> colliders;
};

class AdhesionActuatorSpec final : public builder::ActuatorTargetSpec {
public:
    builder::TargetKind target_kind() const override;
    std::unique_ptr<low::model::BuildActuatorForce> force_builder() const override;
    builder::LowActuatorBatch build_low_actuators(const builder::MatchedActuators& matched,
                                                  const rararerud_core::model::Model& model) const override;
    bool matches(const builder::Actuator& actuator) const override;
};

class AdhesionActuatorForceBuilder final : public low::model::BuildActuatorForce {
public:
    std::unique_ptr<low::model::BuildActuatorForce> clone_box() const override {
        return std::make_unique<AdhesionActuatorForceBuilder>();
    }
    void build_implicit_damping_forces(const low::model::ActuatorGroupView&,
                                       rararerud_core::pipeline::implicit_damping_force::ImplicitDampingContext&) const override {}
    void build_explicit_forces(const low::model::ActuatorGroupView& view,
                               rararerud_core::pipeline::explicit_force::ExplicitForceContext& ctx) const override;
    void build_effective_mass_group(const low::model::ActuatorGroupView&,
                                    rararerud_core::pipeline::constraints::island::UnionContext&) const override {}
};

}  // namespace rararerud_actuator::builtin::targets::adhesion
