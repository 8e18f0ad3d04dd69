#pragma once

// The compiled actuators: their static part, their parameter table (which a
// world may override with its own copy) and the per-kind force builders.

#include <rararerud_core/model/model.hpp>
#include <rararerud_core/pipeline/constraints/island.hpp>
#include <rararerud_core/pipeline/explicit_force.hpp>
#include <rararerud_core/pipeline/implicit_damping_force.hpp>
#include <tarquen_scene_descriptor/actuator.hpp>
#include <vorrik_utils/type_key.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace rararerud_actuator::low::model {

using tarquen_scene_descriptor::actuator::DampingType;
using tarquen_scene_descriptor::actuator::DynType;
using tarquen_scene_descriptor::physics::Range;
/// The identity of one actuator target kind.
using TargetKind = vorrik_utils::TypeKey;

struct LowActuatorMutableParams {
    std::optional<Range> ctrlrange;
    std::optional<Range> forcerange;
    std::optional<Range> actrange;
    float gain = 0.0f;
    float stiffness = 0.0f;
    /// A ratio to critical damping when the actuator's damping type is `Dampratio`.
    float damping = 0.0f;
    float bias0 = 0.0f;
    std::array<float, 3> gear{1.0f, 0.0f, 0.0f};
    /// dynprm[0] is the filters' time constant.
    std::array<float, 10> dynprm{1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    bool actearly = false;
    DynType dyntype = DynType::None_;

    friend bool operator==(const LowActuatorMutableParams&, const LowActuatorMutableParams&) = default;
};

struct LowActuatorParams {
    std::optional<std::uint64_t> mass_inertia_index;
    DampingType damping_type = DampingType::Kv;
    LowActuatorMutableParams params;
};

/// The static part of one low-level actuator.
struct LowActuatorInfo {
    /// Position of a mass-matrix diagonal entry; set for ratio damping only.
    std::optional<std::uint64_t> mass_inertia_index;
    DampingType damping_type = DampingType::Kv;
    TargetKind kind{};
    /// Index in the target kind's own table (a low-level joint for joints).
    std::uint64_t target_index = 0;
    /// Index of the owning actuator in `ApparentActuatorSet`.
    std::uint64_t actuator_id = 0;
};

struct ActuatorGroup {
    std::vector<std::uint64_t> explicit_indices;
    std::vector<std::uint64_t> implicit_indices;
};

struct ActuatorGroupView {
    std::span<const std::uint64_t> indices;
    std::span<const LowActuatorInfo> actuators;
};

/// How one target kind applies the forces of its explicit list.
class BuildActuatorForce {
public:
    virtual ~BuildActuatorForce() = default;
    virtual std::unique_ptr<BuildActuatorForce> clone_box() const = 0;
    virtual void build_implicit_damping_forces(const ActuatorGroupView& view,
                                               rararerud_core::pipeline::implicit_damping_force::ImplicitDampingContext& ctx) const = 0;
    virtual void build_explicit_forces(const ActuatorGroupView& view,
                                       rararerud_core::pipeline::explicit_force::ExplicitForceContext& ctx) const = 0;
    virtual void build_effective_mass_group(const ActuatorGroupView& view,
                                            rararerud_core::pipeline::constraints::island::UnionContext& ctx) const = 0;
};

/// A boxed force builder that copies through `clone_box`.
class ForceBuilderBox {
public:
    explicit ForceBuilderBox(std::unique_ptr<BuildActuatorForce> builder) : builder_(std::move(builder)) {}
    ForceBuilderBox(const ForceBuilderBox& other) : builder_(other.builder_->clone_box()) {}
    ForceBuilderBox(ForceBuilderBox&&) noexcept = default;
    ForceBuilderBox& operator=(const ForceBuilderBox& other) {
        if (this != &other) builder_ = other.builder_->clone_box();
        return *this;
    }
    ForceBuilderBox& operator=(ForceBuilderBox&&) noexcept = default;

    const BuildActuatorForce& operator*() const { return *builder_; }
    const BuildActuatorForce* operator->() const { return builder_.get(); }

private:
    std::unique_ptr<BuildActuatorForce> builder_;
};

/// The compiled actuators (a model component).
struct LowActuatorModel {
    /// Grouped by descriptor actuator, in descriptor order.
    std::vector<LowActuatorInfo> actuators;
    /// One entry per kind with low-level actuators, in order of first use.
    std::vector<std::pair<TargetKind, ActuatorGroup>> groups;
    std::vector<std::pair<TargetKind, ForceBuilderBox>> force_builders;
    bool enabled = true;
    /// Per apparent actuator the parameters of its first low-level actuator,
    /// none for one without low-level actuators: what a new world's
    /// activation states start from.
    std::vector<std::optional<LowActuatorMutableParams>> first_params;

    const ActuatorGroup* group(TargetKind kind) const;
    const BuildActuatorForce* force_builder(TargetKind kind) const;

    /// A fresh `ActuatorData`.
    rararerud_core::plugin::DataPlugins on_require_data_plugins() const;
};

/// The kind of the joint target, whose implicit list sizes `implicit_forces`.
TargetKind joint_target_kind();

/// One parameter record per low-level actuator (a model component; a world
/// may hold its own copy).
struct LowActuatorMutableParamsSet {
    std::vector<LowActuatorMutableParams> params;
};

/// The world's parameter set when it has one, else the model's.
const LowActuatorMutableParamsSet& params_of(const rararerud_core::model::Model& model,
                                             const rararerud_core::data::InstanceState& state);

/// Parameters of a general actuator; gear_offset (0 or 3) selects three of
/// the six gear values. Throws `CompileError` for a bad damping or too few
/// gain or bias values.
LowActuatorParams get_low_general_params(const tarquen_scene_descriptor::actuator::Actuator& actuator,
                                         const tarquen_scene_descriptor::actuator::GeneralParam& general,
                                         std::size_t gear_offset);

/// Parameters of an actuator of any kind but adhesion, by its kind.
LowActuatorParams get_low_actuator_params(const tarquen_scene_descriptor::actuator::Actuator& actuator,
                                          std::size_t gear_offset);

/// `value` clamped to `range` (NaN stays NaN); a range with lower above upper or a NaN bound
/// stops the step with its bounds named.
float clamp_to(float value, const Range& range);

}  // namespace rararerud_actuator::low::model
