#pragma once

// The actuator compile plug-in. It knows no target kind itself: each kind
// is a registered `ActuatorTargetSpec` that accepts actuators, makes their
// low-level actuators and may supply a force builder and a constraint plug-in.

#include "rararerud_actuator/low/model.hpp"

#include <rararerud_core/pipeline/constraints/plugin.hpp>
#include <rararerud_hl/tsd2model.hpp>
#include <rararerud_hl/type_names.hpp>
#include <tarquen_scene_descriptor/actuator.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace rararerud_actuator::builder {

using low::model::DampingType;
using low::model::LowActuatorMutableParams;
using low::model::TargetKind;
using tarquen_scene_descriptor::actuator::Actuator;

struct MatchedActuators {
    /// Ascending positions in `actuators` of the actuators a spec accepted.
    std::span<const std::uint64_t> indices;
    std::span<const Actuator> actuators;
};

struct LowActuator {
    std::optional<std::uint64_t> mass_inertia_index;
    DampingType damping_type = DampingType::Kv;
    std::uint64_t target_index = 0;
    /// Set by the builder.
    std::uint64_t actuator_id = 0;
    LowActuatorMutableParams params;
};

struct LowActuatorBatch {
    std::vector<LowActuator> actuators;
    /// Per matched actuator the half-open slice of `actuators` made for it.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges;
    /// Each inserts one model component the spec needs at run time.
    std::vector<std::function<void(rararerud_core::model::Model&)>> modules;
};

class ActuatorTargetSpec {
public:
    virtual ~ActuatorTargetSpec() = default;
    virtual TargetKind target_kind() const = 0;
    virtual std::vector<rararerud_hl::tsd2model::PluginDep> deps() const { return {}; }
    virtual std::unique_ptr<rararerud_core::pipeline::constraints::plugin::ConstraintPlugin> constraint_builder() const {
        return nullptr;
    }
    virtual std::unique_ptr<low::model::BuildActuatorForce> force_builder() const { return nullptr; }
    /// Throws `CompileError` for an actuator it cannot build.
    virtual LowActuatorBatch build_low_actuators(const MatchedActuators& matched,
                                                 const rararerud_core::model::Model& model) const = 0;
    virtual bool matches(const Actuator& actuator) const = 0;
};

/// The implicit-list rule: a force range and either ratio damping or a
/// damping coefficient above 1e-6. Throws `CompileError` ("Negative damping
/// is not supported") for a force-limited actuator with negative `Kv` damping.
bool is_implicit(DampingType damping_type, const LowActuatorMutableParams& params);

/// The compile plug-in. Specs are registered once; `build` uses them up.
class ActuatorModelBuilder final : public rararerud_hl::tsd2model::Plugin<ActuatorModelBuilder> {
public:
    static constexpr std::string_view kTypeName = rararerud_hl::type_names::kActuatorModelBuilder;

    /// The joint, tendon and adhesion specs, in this order.
    ActuatorModelBuilder();
    ActuatorModelBuilder(ActuatorModelBuilder&&) noexcept = default;
    ActuatorModelBuilder(const ActuatorModelBuilder&) = delete;

    void register_spec(std::unique_ptr<ActuatorTargetSpec> spec);

    std::vector<rararerud_hl::tsd2model::PluginDep> deps() const override { return deps_; }
    void build(rararerud_hl::tsd2model::BuildContext& context) const override;

private:
    std::vector<rararerud_hl::tsd2model::PluginDep> deps_;
    mutable std::vector<std::unique_ptr<ActuatorTargetSpec>> specs_;
};

}  // namespace rararerud_actuator::builder
