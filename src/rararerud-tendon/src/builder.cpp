/*
 * Compiles the scene's joint tendons into flat records and wires the tendon work into the step.
 * For each tendon it resolves the joints, stores the nodes, then sorts friction loss, limit and
 * spring into rows, explicit springs or dampers. Input that cannot be compiled is refused along
 * the way. Both model components are added even for a scene without tendons, but the stage and
 * plug-ins only when there is at least one.
 */
#include "rararerud_tendon/builder.hpp"

#include "rararerud_tendon/low/model.hpp"
#include "rararerud_tendon/low/plugin.hpp"
#include "rararerud_tendon/model.hpp"

#include <rararerud_core/model/scene.hpp>
#include <rararerud_core/pipeline/constraints/build.hpp>
#include <rararerud_core/pipeline/forward.hpp>
#include <rararerud_hl/compile/linktree/linktree.hpp>
#include <rararerud_hl/model/apparent.hpp>
#include <rararerud_hl/refuse.hpp>
#include <vorrik_utils/format.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <variant>

namespace rararerud_tendon::builder {

namespace {

namespace tsd = tarquen_scene_descriptor;
namespace core_pipeline = rararerud_core::pipeline;
using low::model::ConstraintForceModel;
using low::model::DofTendon;
using low::model::TendonModel;

using rararerud_hl::error::refuse;

// Names the tendon in refusals, by its quoted name or, when it has none, by its scene index, as in
// "Tendon 2".
std::string tendon_label(const tsd::tendon::JointTendon& tendon, std::size_t index) {
    return tendon.name ? fmt::format("Tendon {}", vorrik_utils::format::quoted(*tendon.name)) : fmt::format("Tendon {}", index);
}

/// Whether some node carries a weight a row keeps (above 1e-4).
bool has_row_entry(const DofTendon& tendon) {
    // The absolute value lets negative weights count. A tendon without nodes has no entry and so
    // cannot carry a row.
    return std::any_of(tendon.nodes.begin(), tendon.nodes.end(), [](const auto& n) { return std::fabs(n.weight) > 1e-4f; });
}

struct Built {
    DofTendon tendon;
    /// The length at the joints' reference positions.
    float reference_length = 0.0f;
};

// Resolves each joint in two hops, from name to apparent joint to low-level joint, and sums weight
// times reference position on the way. Weights 2 and -1 with references 0.5 and 0.25 give a
// reference length of 0.75.
Built build_nodes(const tsd::tendon::JointTendon& tendon, const rararerud_hl::model::apparent::ApparentModel& apparent,
                  const rararerud_core::model::scene::LowPhyScene& scene) {
    Built out;
    for (const auto& node : tendon.joints) {
        const auto found = apparent.joint_names.find(node.joint_name);
        // The lookup below dereferences `found`, so it relies on this refusal ending the build.
        if (found == apparent.joint_names.end()) refuse(fmt::format("Joint name '{}' not found in the model", node.joint_name));
        const auto& joint = scene.joint_at(apparent.joints.at(found->second).low_joint);
        // A node holds one position index and one velocity index, which cannot describe a joint
        // with several DOFs or none.
        if (joint.num_dof() != 1) refuse("only 1-dof joint is supported in joint tendon");
        out.tendon.nodes.push_back({joint.dof_pos_index, joint.dof_vel_index, node.weight});
        out.reference_length += node.weight * joint.ref_;
    }
    // Establishes the ascending order that `DofTendon` promises; the scene may list the joints in
    // any order.
    std::sort(out.tendon.nodes.begin(), out.tendon.nodes.end(),
              [](const auto& a, const auto& b) { return a.dof_vel_index < b.dof_vel_index; });
    return out;
}

/// The spring's rest range (lo, hi).
std::pair<float, float> rest_range(const tsd::tendon::JointTendon& tendon, float reference_length, const std::string& label) {
    return std::visit(
        [&](const auto& length) -> std::pair<float, float> {
            using L = std::decay_t<decltype(length)>;
            if constexpr (std::is_same_v<L, tsd::tendon::SpringLengthType::Automatic>) {
                // Without a given length the spring rests where the joints' reference positions
                // put the tendon.
                return {reference_length, reference_length};
            } else if constexpr (std::is_same_v<L, tsd::tendon::SpringLengthType::Fixed>) {
                // A NaN length would fail the caller's `hi - lo < 1e-6f` test and end up as a
                // dead-band row with NaN bounds.
                if (std::isnan(length.value)) {
                    refuse(fmt::format("Range lower bound must be less than or equal to upper bound: [{}, {}]",
                                       vorrik_utils::format::debug_f32(length.value),
                                       vorrik_utils::format::debug_f32(length.value)));
                }
                return {length.value, length.value};
            } else {
                if (length.value.lower > length.value.upper) {
                    refuse(fmt::format("{}: spring length range [{}, {}] has its lower bound above its upper bound", label,
                                       vorrik_utils::format::debug_f32(length.value.lower),
                                       vorrik_utils::format::debug_f32(length.value.upper)));
                }
                return {length.value.lower, length.value.upper};
            }
        },
        tendon.spring_length.value);
}

// Tendon `t` must already be in `dof_tendons`, both for the weight check here and for the index
// check in each `add_*`. One tendon may produce two limit rows, one from its limit and one from a
// dead-band spring.
void add_records(TendonModel& model, std::uint64_t t, const tsd::tendon::JointTendon& tendon, float reference_length,
                 const std::string& label) {
    const bool usable = has_row_entry(model.dof_tendons[t]);
    // Zero or negative friction loss makes no record, so such a tendon costs no row.
    if (tendon.frictionloss > 0.0f) {
        if (!usable) refuse(fmt::format("{}: friction loss needs a joint with a weight above 1e-4", label));
        model.add_frictionloss({t, tendon.frictionloss, tendon.friction_damping.damping, tendon.friction_damping.impedance});
    }
    const auto limit_row = [&](float lower, float upper, ConstraintForceModel force) {
        if (!usable) refuse(fmt::format("{}: a length limit needs a joint with a weight above 1e-4", label));
        model.add_limit({t, lower, upper, std::move(force)});
    };
    if (tendon.limit) {
        const auto& curve = tendon.limit_force.impedance;
        // The impedance counts as constant near zero when it starts there and either never rises
        // or has almost no width to rise over. With d0 = 0, a dmax of 0.0005 qualifies at any
        // width, while a dmax of 0.9 qualifies only for a width below 0.001.
        const bool degenerate =
            std::fabs(curve.d0) < 0.001f && (std::fabs(curve.dmax - curve.d0) < 0.001f || curve.width < 0.001f);
        if (degenerate && !(tendon.limit_force.spring.d > 0.0f)) {
            // An explicit spring needs no constraint row, so the weight check is not applied on
            // this path. Damping above 0 rules it out, because the record has room for stiffness
            // only.
            model.add_limit_spring({t, tendon.limit->lower, tendon.limit->upper, tendon.limit_force.spring.k});
        } else {
            limit_row(tendon.limit->lower, tendon.limit->upper, ConstraintForceModel{ConstraintForceModel::Impedance{tendon.limit_force}});
        }
    }
    if (tendon.spring) {
        const auto [lo, hi] = rest_range(tendon, reference_length, label);
        const auto [k, d] = *tendon.spring;
        // A range this narrow is treated as a single rest length, and the stiffness and damping
        // become separate records. A pair with k = 0 and d = 2 therefore adds just a damper. A
        // wider range such as [0.2, 0.5] becomes a row that acts only outside it.
        if (hi - lo < 1e-6f) {
            if (k > 0.0f) model.add_spring({t, lo, k});
            if (d > 0.0f) model.add_damper({t, d});
        } else {
            limit_row(lo, hi, ConstraintForceModel{ConstraintForceModel::ForceSpring{*tendon.spring}});
        }
    }
}

template <class T>
void insert_module(rararerud_core::model::Model& model, T module) {
    // Refuses a second component of the same type, so an existing tendon model is not added over.
    if (model.components().contains<T>()) refuse(fmt::format("data already exists {}", vorrik_utils::type_name<T>()));
    model.add_module(std::move(module));
}

}  // namespace

std::vector<rararerud_hl::tsd2model::PluginDep> TendonModelBuilder::deps() const {
    return {rararerud_hl::tsd2model::dep_on<rararerud_hl::compile::linktree::CompileLinkTree>()};
}

void TendonModelBuilder::build(rararerud_hl::tsd2model::BuildContext& context) const {
    // Both references point into the model's components and are used only before the new modules
    // are inserted below.
    const auto& apparent = context.model.components().get<rararerud_hl::model::apparent::ApparentModel>();
    const auto& scene = context.model.components().get<rararerud_core::model::scene::LowPhyScene>();
    const auto& tendons = context.world.tendon_set.joint_tendons;
    TendonModel low;
    model::ApparentTendonModel names;
    for (std::size_t t = 0; t < tendons.size(); ++t) {
        const auto& tendon = tendons[t];
        const std::string label = tendon_label(tendon, t);
        Built built = build_nodes(tendon, apparent, scene);
        // Has to come before `add_records`, which looks the tendon up by its index.
        low.dof_tendons.push_back(std::move(built.tendon));
        add_records(low, t, tendon, built.reference_length, label);
        names.tendons.push_back({tendon.name, t});
        if (tendon.name) names.name_to_index[*tendon.name] = t;
    }
    insert_module(context.model, std::move(low));
    insert_module(context.model, std::move(names));
    // The empty components stay in the model, so code that gets them still finds them, while the
    // step gains no extra work.
    if (tendons.empty()) return;

    auto& components = context.model.components_mut();
    // The local variable `low` does not hide the namespace here, because name lookup before `::`
    // ignores variables.
    components.get_mut<core_pipeline::explicit_force::ExplicitForcePluginSet>().add(low::plugin::BuildTendonSpringForce{});
    components.get_mut<core_pipeline::plugin_set::GenericPluginSet<core_pipeline::constraints::plugin::ConstraintPlugin>>()
        .add(low::plugin::BuildTendonConstraints{});
    components
        .get_mut<core_pipeline::plugin_set::GenericPluginSet<core_pipeline::implicit_damping_force::ImplicitDampingForcePlugin>>()
        .add(low::plugin::BuildTendonDamper{});
    auto& step = context.pipelines.step;
    // Lengths and velocities need this step's joint state, so the stage follows forward
    // kinematics. The three dependencies below place the force, damping and constraint builders
    // after it; otherwise they could read the previous step's values, or zeros on the first step.
    step.add<low::plugin::UpdateTendonKinematics, core_pipeline::forward::ForwardKinematic>({});
    step.add_dep<core_pipeline::explicit_force::BuildExplicitForce, low::plugin::UpdateTendonKinematics>();
    step.add_dep<core_pipeline::implicit_damping_force::BuildImplicitDampingForce, low::plugin::UpdateTendonKinematics>();
    step.add_dep<core_pipeline::constraints::BuildConstraints, low::plugin::UpdateTendonKinematics>();
}

}  // namespace rararerud_tendon::builder
