/*
 * Draws a settings panel that edits the loaded simulation model in place, with no copy of the
 * settings kept between frames. Each draw fetches the model's option components, lets the rows
 * write through references into them, and ends with the broad phase row. That row stores no choice
 * of its own: it reads the running algorithm's name back through broad_phase_choice, and a new
 * pick replaces the algorithm with one made by build_broad_phase from the same model.
 */
#include <zirivirid/ui/flags.hpp>

#include <tarquen_editor/add_panel.hpp>
#include <tarquen_editor/toggle_switch.hpp>

#include <rararerud/rararerud.hpp>
#include <rararerud_actuator/low/model.hpp>
#include <rararerud_broadphase/broad_phase/brute_force.hpp>
#include <rararerud_broadphase/broad_phase/bvh.hpp>
#include <rararerud_broadphase/broad_phase/grid.hpp>
#include <rararerud_broadphase/impls/model.hpp>
#include <rararerud_core/model/options.hpp>
#include <rararerud_core/model/scene.hpp>
#include <rararerud_core/query.hpp>
#include <rararerud_core/solver/types.hpp>
#include <rararerud_equality/low/model.hpp>

#include <imgui.h>

#include <array>

namespace zirivirid::ui::flags {

namespace {

namespace rp = render_platform::app;
namespace bp = rararerud_broadphase::broad_phase;
namespace bp_model = rararerud_broadphase::impls::model;
using rararerud_core::model::options::Options;
using rararerud_core::solver::SolverType;

// Order of the entries in the broad phase combo; a choice absent here cannot be picked.
constexpr std::array<BroadPhaseChoice, 3> kChoices{BroadPhaseChoice::Bvh, BroadPhaseChoice::Grid, BroadPhaseChoice::BruteForce};
// The position in this table is the value written to Options::solver_type, so reordering the names
// changes which solver a pick selects.
constexpr std::array<std::string_view, 4> kSolverNames{"PGS", "PVSOR", "PSOR", "Newton"};

/// A label and a switch on one line; true when the switch flipped.
bool switch_row(const char* text, bool& on) {
    // Scopes the switch's id by the row's text, so rows in one panel need distinct texts.
    ImGui::PushID(text);
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(text);
    ImGui::SameLine();
    const bool flipped = tarquen_editor::toggle_ui(on);
    ImGui::PopID();
    return flipped;
}

/// A switch row over a disable flag: on while the feature is active.
void enable_row(const char* text, bool& disabled) {
    // The stored flag is the inverse of the switch. With disabled true the switch shows off;
    // flipping it sets on to true and writes disabled back as false. Without a flip nothing is
    // written.
    bool on = !disabled;
    if (switch_row(text, on)) disabled = !on;
}

void gravity_section(Options& options) {
    if (!ImGui::CollapsingHeader("Gravity")) return;
    // The sliders edit a plain array, so the vector is unpacked first and rebuilt only when show()
    // reports an edit.
    std::array<float, 3> gravity{options.gravity.x(), options.gravity.y(), options.gravity.z()};
    tarquen_editor::FloatArraySlider<3> sliders{tarquen_editor::FloatArraySlider<3>::default_name(), gravity};
    if (sliders.show()) options.gravity = Eigen::Vector3f(gravity[0], gravity[1], gravity[2]);
}

void solver_row(Options& options) {
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted("Solver Type");
    ImGui::SameLine();
    // Guards the table lookup: a stored value of 7 is past the four names, so entry 0 is displayed
    // while the option itself stays 7 until a different entry is picked.
    const std::size_t current = options.solver_type < kSolverNames.size() ? options.solver_type : 0;
    if (ImGui::BeginCombo("##solver_type", kSolverNames[current].data())) {
        for (std::size_t i = 0; i < kSolverNames.size(); ++i) {
            if (ImGui::Selectable(kSolverNames[i].data(), i == current) && i != current) {
                options.solver_type = static_cast<std::uint8_t>(i);
            }
        }
        ImGui::EndCombo();
    }
    // Tested after the combo, so picking PSOR reveals the slider in the same frame.
    if (options.solver_type == static_cast<std::uint8_t>(SolverType::PSOR)) {
        ImGui::SliderFloat("Relaxation", &options.relaxation, 0.0f, 2.0f);
    }
}

// Takes the whole model rather than one component, because rebuilding the algorithm needs the
// scene, the apparent model and the broad phase settings.
void broad_phase_row(rararerud_core::model::Model& model) {
    auto& active = rararerud_core::query::query<bp_model::BroadPhaseAlgorithm>(model.components_mut());
    // A name that broad_phase_choice does not know shows up here as Bvh.
    const BroadPhaseChoice current = broad_phase_choice(active.algorithm->name());
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted("Broad Phase Type");
    ImGui::SameLine();
    if (!ImGui::BeginCombo("##broad_phase_type", name(current).data())) return;
    // The pick is held until the combo is closed, so the rebuild happens once, after the loop.
    // Picking the current entry leaves this empty and costs no rebuild.
    std::optional<BroadPhaseChoice> chosen;
    for (const BroadPhaseChoice choice : kChoices) {
        if (ImGui::Selectable(name(choice).data(), choice == current) && choice != current) chosen = choice;
    }
    ImGui::EndCombo();
    if (chosen) active.algorithm = build_broad_phase(model, *chosen);
}

}  // namespace

// The views cover string literals, which end in a null character; broad_phase_row relies on that
// when it hands data() to ImGui. Bvh leaves the switch so that every path returns a value.
std::string_view name(BroadPhaseChoice choice) noexcept {
    switch (choice) {
        case BroadPhaseChoice::Grid: return "Grid";
        case BroadPhaseChoice::BruteForce: return "BruteForce";
        case BroadPhaseChoice::Bvh: break;
    }
    return "Bvh";
}

// Inverse of name() for the three choices. Matching is exact and case-sensitive, and anything
// else, "grid" included, maps to Bvh.
BroadPhaseChoice broad_phase_choice(std::string_view algorithm_name) noexcept {
    if (algorithm_name == "BruteForce") return BroadPhaseChoice::BruteForce;
    if (algorithm_name == "Grid") return BroadPhaseChoice::Grid;
    return BroadPhaseChoice::Bvh;
}

// Makes a new algorithm from the model's present contents without changing the model; the caller
// installs the result. All three choices get the same pair filters, and the BVH adds filters that
// act during traversal.
std::shared_ptr<const bp::ExecuteBroadPhase> build_broad_phase(const rararerud_core::model::Model& model, BroadPhaseChoice choice) {
    const auto& [scene, apparent, broad] =
        rararerud_core::query::query<const rararerud_core::model::scene::LowPhyScene, const bp_model::ApparentModel,
                                     const bp_model::BroadPhaseModel>(model.components());
    // Computed once and shared by the pair filter and, for the BVH, by the node summaries and the
    // self-collision traversal filter. It is passed on without being moved from, because
    // pair_filters() still reads it in the final return.
    std::vector<std::optional<bp::filter::IgnoreCollisionGroup>> groups = bp_model::build_collider_ignore_groups(scene, apparent);
    // Captures by reference and runs only inside this function, so groups and broad outlive each
    // call. Deferring the work lets each case build its filters where they are consumed.
    const auto pair_filters = [&] {
        return bp::filter::FullPairFilter{{bp::filter::DisableSelfCollisionPairFilter{groups}, bp::filter::CollisionMaskPairFilter{},
                                           bp::filter::CollisionIgnorePairFilter{broad.collision_ignores}}};
    };
    switch (choice) {
        case BroadPhaseChoice::Grid: return std::make_shared<bp::GridBroadPhase<bp::filter::FullPairFilter>>(pair_filters());
        case BroadPhaseChoice::BruteForce: return std::make_shared<bp::BruteForceBroadPhase<bp::filter::FullPairFilter>>(pair_filters());
        case BroadPhaseChoice::Bvh: break;
    }
    // Only the BVH has nodes to summarise, so the other two choices return before this work. The
    // two parts of the summary are moved into the traversal filter below and must not be read
    // after that.
    bp_model::NodeIgnoreGroupSummaries summaries = bp_model::build_node_ignore_group_summaries(scene, groups, scene.colliders.size());
    // The mask filter prunes only what the pair filters reject anyway; the
    // compiled BVH variants carry it beside the self-collision filter.
    bp::bvh::TraversalFilters<bp::bvh::BvhDisableSelfCollisionFilter, bp::bvh::BvhCollisionMaskFilter> traversal{
        {bp::bvh::BvhDisableSelfCollisionFilter{groups, std::move(summaries.self), std::move(summaries.subtree)},
         bp_model::build_node_mask_filter(scene)}};
    return std::make_shared<bp::bvh::FullBvh>(bp::bvh::FullBvh({std::move(traversal), pair_filters()}));
}

void FlagsInspector::on_register(rp::App& app) const {
    tarquen_editor::add_panel::register_add_panel<FlagsInspector>(app, kTitle, false);
}

// Needs a loaded model; without one the panel stays empty. The references taken from the
// components are used within this call only.
void FlagsInspector::draw(tarquen_editor::view::ViewContext& context) const {
    rp::Mut<rararerud::rararerud::RarareRud> sim = context.world.resource_mut<rararerud::rararerud::RarareRud>();
    rararerud_core::model::Model* model = sim->model_mut();
    if (model == nullptr) return;
    auto& parts = model->components_mut();
    Options& options = rararerud_core::query::query<Options>(parts);
    enable_row("Gravity", options.disable_gravity);
    gravity_section(options);
    enable_row("Constraints", options.disable_constraints);
    enable_row("Contacts", options.disable_contacts);
    enable_row("FrictionLoss", options.disable_frictionloss);
    enable_row("Limit", options.disable_limit);
    // Equality and actuators store a positive enabled flag, so they use switch_row directly
    // instead of the inverting enable_row. The returned flip is not needed, since the switch has
    // already written the flag.
    switch_row("Equality", rararerud_core::query::query<rararerud_equality::low::model::EqualityModel>(parts).enabled);
    switch_row("Actuators", rararerud_core::query::query<rararerud_actuator::low::model::LowActuatorModel>(parts).enabled);
    solver_row(options);
    broad_phase_row(*model);
}

}  // namespace zirivirid::ui::flags
