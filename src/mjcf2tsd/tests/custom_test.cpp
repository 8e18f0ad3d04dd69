/*
 * Compiles small MJCF strings and checks how custom text entries set simulation options and how
 * repeated plugin declarations resolve. Accepted input is read back from the compiled result,
 * rejected input through its error message.
 */
#include "support.hpp"

#include <gmock/gmock.h>

namespace {

using namespace mjcf2tsd::testing;
using ::testing::HasSubstr;
using tsd::physics::SolverType;

std::string with_custom(std::string_view texts) {
    return "<mujoco><custom>" + std::string(texts) + "</custom><worldbody/></mujoco>";
}

// Nothing is escaped, so `name` and `data` must not contain quotes, `&` or `<`.
std::string text(std::string_view name, std::string_view data) {
    return "<text name=\"" + std::string(name) + "\" data=\"" + std::string(data) + "\"/>";
}

TEST(MjcfCustom, SolverTypeAndFrictionModel) {
    // The leading plus sign is accepted: "+3" reads as 3.
    const auto option = compile(with_custom(text("solver_type", "pgs_impr") +
                                            text("friction_model", "+3")))
                            .simulate_option;
    EXPECT_EQ(option.solver_type, SolverType::PGSIMPR);
    EXPECT_EQ(option.friction_model, 3u);
    EXPECT_EQ(compile(with_custom(text("friction_model", "5"))).simulate_option.friction_model, 5u);
    EXPECT_THAT(failure(with_custom(text("friction_model", "6"))), HasSubstr("Friction model does not allowed more than 5!"));
    // A sign, trailing letter, missing digits or a number beyond 64 bits gives the invalid-index
    // error, not the range error that 6 gets.
    for (const char* bad : {"-1", "3x", "+", "99999999999999999999999"}) {
        EXPECT_THAT(failure(with_custom(text("friction_model", bad))),
                    HasSubstr(std::string("Invalid friction model index: ") + bad));
    }
    // Solver names are case-sensitive.
    EXPECT_EQ(compile(with_custom(text("solver_type", "newton"))).simulate_option.solver_type, SolverType::Newton);
    EXPECT_THAT(failure(with_custom(text("solver_type", "Newton"))), HasSubstr("Newton"));
}

TEST(MjcfCustom, ExtensionDeclarations) {
    const auto extension = compile(R"(<mujoco><extension><plugin plugin="p"><instance name="a"/></plugin>
      <plugin plugin="p"><instance name="b"><config key="k" value="1"/><config key="k" value="2"/></instance></plugin>
      </extension><worldbody/></mujoco>)")
                               .extension;
    // The second declaration of "p" replaces the first, so instance "a" is gone; likewise the
    // later "k" wins.
    const auto& plugin = extension.plugins.at("p");
    ASSERT_EQ(plugin.instances.size(), 1u);
    EXPECT_EQ(plugin.instances[0].name, "b");
    EXPECT_EQ(plugin.instances[0].config.at("k"), "2");
}

}  // namespace
