/*
 * Checks what Model::make_default puts into a model and how install_builtin_plugins reacts to a
 * clash. The tests read the model's typed component store directly: plugin sets are compared by
 * name and position, identities through the global NEXT_MODEL_UID counter. Refusals are observed
 * as text captured by panic_message, so the exact wording is part of what is checked.
 */
#include "rararerud_core/model/builtin_plugins.hpp"
#include "rararerud_core/model/options.hpp"
#include "rararerud_core/model/scene.hpp"
#include "rararerud_core/pipeline/constraints/constraints.hpp"
#include "rararerud_core/pipeline/constraints/joint/frictionloss.hpp"
#include "rararerud_core/pipeline/constraints/joint/limit.hpp"
#include "rararerud_core/pipeline/constraints/plugin.hpp"
#include "rararerud_core/pipeline/explicit_force.hpp"
#include "rararerud_core/pipeline/implicit_damping_force.hpp"

#include "test_support/panic.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

namespace rc = rararerud_core;
using rc::model::Model;
using ConstraintPluginSet =
    rc::pipeline::plugin_set::GenericPluginSet<rc::pipeline::constraints::plugin::ConstraintPlugin>;
using DampingPluginSet =
    rc::pipeline::plugin_set::GenericPluginSet<rc::pipeline::implicit_damping_force::ImplicitDampingForcePlugin>;

// Keeps the order of the set, so comparing the result with a literal list checks the plugin order
// as well as the names.
template <class Set>
std::vector<std::string> names(const Set& set) {
    std::vector<std::string> out;
    for (const auto& plugin : set.plugins()) out.emplace_back(plugin->name());
    return out;
}

std::uint64_t uid_of(const Model& model) { return model.components().get<rc::model::ModelUid>().value; }

TEST(DefaultModel, HoldsTheIdentityTheThreeBuiltinSetsInOrderAndTheReportSwitchOff) {
    const Model model = Model::make_default();
    // Five is the identity, the constraint, explicit force and damping sets, and the report
    // switch, so a further default component has to be counted here too.
    EXPECT_EQ(model.components().size(), 5u);
    EXPECT_TRUE(model.components().contains<rc::model::ModelUid>());
    const auto& constraints = model.components().get<ConstraintPluginSet>();
    EXPECT_EQ(names(constraints), (std::vector<std::string>{"joint_friction", "joint_limit"}));
    // "joint_limit" names a plugin in both the constraint and the explicit force set, so the
    // positions are also looked up by type.
    EXPECT_EQ(constraints.position_of<rc::pipeline::constraints::joint::frictionloss::BuildJointFriction>(), 0u);
    EXPECT_EQ(constraints.position_of<rc::pipeline::constraints::joint::limit::BuildJointPosLimitConstraints>(), 1u);
    const auto& explicit_forces = model.components().get<rc::pipeline::explicit_force::ExplicitForcePluginSet>();
    EXPECT_EQ(names(explicit_forces), (std::vector<std::string>{"joint_spring_damper", "joint_limit"}));
    EXPECT_EQ(explicit_forces.position_of<rc::pipeline::constraints::joint::limit::BuildJointPosLimitForces>(), 1u);
    EXPECT_EQ(model.components().get<DampingPluginSet>().size(), 1u);
    EXPECT_EQ(model.components().get<rc::pipeline::constraints::ConstraintsReportModel>().flag, 0);
    model.components().for_each(
        [](const rc::plugin::Module& module) { EXPECT_TRUE(module.on_require_data_plugins().empty()); });
}

TEST(DefaultModel, HoldsNoOptionsAndNoScene) {
    const Model model = Model::make_default();
    // Options are looked up with get, which stops on a missing type and names it, whereas contains
    // below just answers false.
    EXPECT_EQ(test_support::panic_message([&] { (void)model.components().get<rc::model::options::Options>(); }),
              R"(Data not found: "rararerud_core::model::options::Options")");
    EXPECT_FALSE(model.components().contains<rc::model::scene::LowPhyScene>());
}

TEST(DefaultModel, DrawsSixIdentitiesAndHoldsTheLast) {
    const std::uint64_t before = rc::model::NEXT_MODEL_UID.load();
    const Model first = Model::make_default();
    // The counter is shared by the whole process, so the test measures from its current value.
    // With before = 10, the draws are 10 to 15, the counter ends at 16 and the model holds 15.
    EXPECT_EQ(rc::model::NEXT_MODEL_UID.load(), before + 6);
    EXPECT_EQ(uid_of(first), before + 5);
    const Model second = Model::make_default();
    EXPECT_EQ(uid_of(second) - uid_of(first), 6u);
}

TEST(BuiltinPlugins, RefusesAModelThatAlreadyHasThemAndLeavesItUnchanged) {
    Model model;
    // One component that the installer also adds is enough to cause the clash.
    model.add_module(rc::pipeline::constraints::ConstraintsReportModel{1});
    const std::string message = test_support::panic_message([&] { rc::model::install_builtin_plugins(model); });
    EXPECT_EQ(message, "data already exists rararerud_core::pipeline::constraints::ConstraintsReportModel");
    // A count of one shows that no plugin set stayed behind from the refused installation.
    EXPECT_EQ(model.components().size(), 1u);
}

}  // namespace
