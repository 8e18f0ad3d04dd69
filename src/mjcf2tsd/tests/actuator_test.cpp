/*
 * Checks how MJCF actuator elements compile: their targets, gears, ranges, class defaults,
 * warnings and errors. Most tests pass an XML fragment through with_actuators, which wraps it in
 * one small shared model, and then inspect the compiled list from actuators or the error text from
 * failure. Tests about warnings put a LogCapture in place before compiling, since the messages are
 * emitted during the compile.
 */
#include "support.hpp"

#include <vorrik_log/testing/log_capture.hpp>

#include <gmock/gmock.h>

namespace {

using namespace mjcf2tsd::testing;
using ::testing::Contains;
using ::testing::HasSubstr;
namespace act = tsd::actuator;

// The model offers one joint of each kind the tests need: a free joint root, a hinge limited to
// -1..3 and a ball joint. The radian setting keeps the hinge range as written, which the
// inherited-range numbers rely on.
std::string with_actuators(std::string_view elements) {
    return R"(<mujoco><compiler angle="radian"/><worldbody><body name="base"><freejoint name="root"/><geom size="0.1"/>
      <body><joint name="hinge" range="-1 3"/><geom size="0.1"/></body>
      <body><joint name="ball" type="ball"/><geom size="0.1"/></body></body></worldbody>
      <actuator>)" + std::string(elements) + "</actuator></mujoco>";
}

std::vector<act::Actuator> actuators(std::string_view elements) { return compile(with_actuators(elements)).actuators; }

TEST(MjcfActuators, TargetsAndGear) {
    // No tendon t exists in the shared model, so the tendon cases expect a target to compile from
    // its name alone.
    const auto list = actuators(R"(<motor joint="root" gear="2"/><motor joint="hinge" tendon="t" gear="1 2 3"/>
      <velocity tendon="t"/><adhesion body="base"/>)");
    // ASSERT stops the test here, so the indexing below can't run past a shorter list.
    ASSERT_EQ(list.size(), 4u);
    // A joint attribute naming a free joint becomes a FloatingBase target, not a Joint.
    EXPECT_EQ(std::get<act::ActuatorTarget::FloatingBase>(list[0].target.value).value, "root");
    EXPECT_EQ(list[0].gear, (std::array<float, 6>{2, 0, 0, 0, 0, 0}));
    // With both joint and tendon given, the joint wins.
    EXPECT_EQ(std::get<act::ActuatorTarget::Joint>(list[1].target.value).value, "hinge");
    // Gear is padded with zeros to six entries.
    EXPECT_EQ(list[1].gear, (std::array<float, 6>{1, 2, 3, 0, 0, 0}));
    // The velocity element sets no kv, so 1 is the expected default.
    EXPECT_EQ(std::get<act::ActuatorType::Velocity>(list[2].actuator_type.value).value, 1.0F);
    EXPECT_EQ(std::get<act::ActuatorTarget::Link>(list[3].target.value).value, "base");
}

TEST(MjcfActuators, UnsupportedElementsWarnAndAreLeftOut) {
    vorrik_log::testing::LogCapture capture("mjcf2tsd::compile::actuator");
    const auto list = actuators(R"(<motor name="m"/><general name="g" joint="hinge" dyntype="muscle"/><position name="p"/>)");
    EXPECT_TRUE(list.empty());
    // These substrings follow the emitted messages letter for letter, so rewording a message means
    // changing it here as well.
    EXPECT_THAT(capture.messages(), Contains(HasSubstr("Ignored motor actuator:m with unsupport transmission types: jointinparent, site, refsite, body")));
    EXPECT_THAT(capture.messages(), Contains(HasSubstr("Muscle dyntype is not supported yet, will be ignored")));
    EXPECT_THAT(capture.messages(), Contains(HasSubstr("Ignored general actuator:g with unsupported dyntype:Muscle")));
    EXPECT_THAT(capture.messages(), Contains(HasSubstr("Ignored position actuator: p with unsupported transmission types")));
}

TEST(MjcfActuators, PositionDampingAndInheritedRange) {
    const auto list = actuators(R"(<position joint="hinge" kv="5" inheritrange="0.5"/><position joint="hinge" inheritrange="1"/>
      <position joint="hinge" dampratio="1"/>)");
    const auto& first = std::get<act::ActuatorType::Position>(list[0].actuator_type.value).value;
    EXPECT_EQ(first.damping_value, 5.0F);
    // The hinge range -1..3 has centre 1 and half width 2; a factor of 0.5 scales the half width
    // to 1... giving 1 ± 1, that is 0..2. A factor of 1 reproduces the joint's own range.
    EXPECT_EQ(list[0].ctrlrange, (tsd::physics::Range{0, 2}));
    EXPECT_EQ(list[1].ctrlrange, (tsd::physics::Range{-1, 3}));
    EXPECT_EQ(std::get<act::ActuatorType::Position>(list[2].actuator_type.value).value.damping_type,
              act::DampingType::Dampratio);
    EXPECT_THAT(failure(with_actuators(R"(<position name="p" joint="hinge" kv="-1"/>)")),
                HasSubstr("Position actuator p has invalid kv: -1.0"));
    // A damping ratio is refused for ball joints, free joints and tendons, each with its own
    // wording.
    EXPECT_THAT(failure(with_actuators(R"(<position joint="ball" dampratio="1"/>)")),
                HasSubstr("cannot be attached to ball joint ball (multi-DoF joints require explicit kv)"));
    EXPECT_THAT(failure(with_actuators(R"(<position joint="root" dampratio="1"/>)")), HasSubstr("to free joint root"));
    EXPECT_THAT(failure(with_actuators(R"(<position tendon="t" dampratio="1"/>)")), HasSubstr("to tendon t yet"));
}

TEST(MjcfActuators, GeneralParametersAndRanges) {
    const auto list = actuators(R"(<general joint="hinge" dynprm="2"/>)");
    const auto& param = std::get<act::ActuatorType::General>(list.at(0).actuator_type.value).value;
    // A short dynprm is padded with zeros, not with defaults: "2" gives {2, 0, 0}. The untouched
    // gainprm and biasprm show their defaults at the same length.
    EXPECT_EQ(param.dynprm, (std::vector<float>{2, 0, 0}));
    EXPECT_EQ(param.gainprm, (std::vector<float>{1, 0, 0}));
    EXPECT_EQ(param.biasprm, (std::vector<float>{0, 0, 0}));
    EXPECT_THAT(failure(with_actuators(R"(<general joint="hinge" dynprm="0"/>)")), HasSubstr("dynprm[0] must be positive"));
    // A NaN compares false with everything, so a plain "<= 0" test would let it through; this case
    // pins the stricter check.
    EXPECT_THAT(failure(with_actuators(R"(<general joint="hinge" dynprm="nan"/>)")), HasSubstr("dynprm[0] must be positive"));
    EXPECT_THAT(failure(with_actuators(R"(<motor joint="hinge" ctrlrange="1 -1"/>)")), HasSubstr("Range lower bound must be less than or equal to upper bound: [1.0, -1.0]"));
}

// Precedence runs from the element's own attribute, to the class default of its element kind, to
// the class default of general.
TEST(MjcfActuators, ShortcutsTakeTheGeneralDefaultOfTheirClass) {
    const auto list = compile(R"(<mujoco><compiler angle="radian"/>
      <default><default class="arm"><general gear="3" ctrlrange="-2 2" forcerange="-7 7"/>
        <motor gear="5"/></default></default>
      <worldbody><body><joint name="hinge"/><geom size="0.1"/></body></worldbody>
      <actuator><motor class="arm" joint="hinge"/><position class="arm" joint="hinge" kp="10"/>
        <velocity class="arm" joint="hinge" gear="4"/><general class="arm" joint="hinge"/></actuator></mujoco>)")
                          .actuators;
    ASSERT_EQ(list.size(), 4u);
    // The motor's own default wins over the general one; the range comes from it.
    EXPECT_EQ(list[0].gear, (std::array<float, 6>{5, 0, 0, 0, 0, 0}));
    EXPECT_EQ(list[1].gear, (std::array<float, 6>{3, 0, 0, 0, 0, 0}));
    // The velocity's own gear="4" beats the inherited 3, while the position above has nothing of
    // its own and takes the 3.
    EXPECT_EQ(list[2].gear, (std::array<float, 6>{4, 0, 0, 0, 0, 0}));
    EXPECT_EQ(list[3].gear, (std::array<float, 6>{3, 0, 0, 0, 0, 0}));
    for (const act::Actuator& actuator : list) {
        // Only the general default sets the two ranges, so all four actuators must show the same
        // pair.
        EXPECT_EQ(actuator.ctrlrange, (tsd::physics::Range{-2, 2}));
        EXPECT_EQ(actuator.forcerange, (tsd::physics::Range{-7, 7}));
    }
}

// Each shortcut element against the general actuator the format spells it as.
TEST(MjcfActuators, ShortcutElementsAreTheGeneralActuatorsTheySpell) {
    // Both strings are actuator fragments for the shared model; shortcut also labels the row in a
    // failure trace.
    struct Row {
        const char* shortcut;
        const char* general;
    };
    // The cylinder's diameter overrides its area: π/4 · 2² = 3.14159265, and the 7 is ignored. An
    // intvelocity with kp 4 and kv 0.5 gives gain 4 and bias (0, -4, -0.5); without them kp is 1
    // and kv is 0. Its actrange also implies actlimited.
    const Row rows[] = {
        {R"(<cylinder joint="hinge" timeconst="0.5" area="2" bias="1 2 3"/>)",
         R"(<general joint="hinge" dyntype="filter" dynprm="0.5" gainprm="2" biastype="affine" biasprm="1 2 3"/>)"},
        {R"(<cylinder joint="hinge" diameter="2" area="7"/>)",
         R"(<general joint="hinge" dyntype="filter" dynprm="1" gainprm="3.14159265" biastype="affine"/>)"},
        {R"(<damper joint="hinge" kv="3" ctrlrange="0 1"/>)",
         R"(<general joint="hinge" gaintype="affine" gainprm="0 0 -3" ctrlrange="0 1"/>)"},
        {R"(<intvelocity joint="hinge" kp="4" kv="0.5" actrange="-1 2"/>)",
         R"(<general joint="hinge" dyntype="integrator" gainprm="4" biastype="affine" biasprm="0 -4 -0.5"
             actlimited="true" actrange="-1 2"/>)"},
        {R"(<intvelocity tendon="t" actrange="0 1" gear="2"/>)",
         R"(<general tendon="t" dyntype="integrator" gainprm="1" biastype="affine" biasprm="0 -1 0" actlimited="true"
             actrange="0 1" gear="2"/>)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.shortcut);
        const auto shortcut = actuators(row.shortcut);
        const auto general = actuators(row.general);
        // Without this check two empty lists would compare equal and the row would pass with
        // nothing built.
        ASSERT_EQ(shortcut.size(), 1u);
        EXPECT_EQ(shortcut, general);
    }
}

TEST(MjcfActuators, ShortcutsWarnNamingTheirElementWhereAPartIsNotBuilt) {
    vorrik_log::testing::LogCapture capture("mjcf2tsd::compile::actuator");
    // Without an installed capture no messages can be compared, so the test is skipped instead of
    // failing.
    if (!capture.installed()) GTEST_SKIP() << "process logging is owned elsewhere";
    const auto list = actuators(R"(<muscle name="m" joint="hinge"/><cylinder name="c" site="s"/>
      <damper name="d" joint="hinge" kv="2" ctrlrange="0 1"/><intvelocity name="i" site="s" actrange="0 1"/>)");
    // The damper alone is built: the muscle fails on its dyntype, and the cylinder and intvelocity
    // on their site transmission. It still warns about the gain terms that are ignored.
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].name, "d");
    const std::string transmission = " with unsupport transmission types: jointinparent, site, refsite, body";
    // Compares the whole list, so an extra, missing or reordered message fails; the order follows
    // the elements in the XML.
    EXPECT_EQ(capture.messages(),
              (std::vector<std::string>{
                  "Muscle dyntype is not supported yet, will be ignored",
                  "Ignored muscle actuator:m with unsupported dyntype:Muscle", "Ignored cylinder actuator:c" + transmission,
                  "The length and velocity terms of the affine gain of damper actuator:d are not supported yet, will be ignored",
                  "Ignored intvelocity actuator:i" + transmission}));
}

TEST(MjcfActuators, ADamperRefusesANegativeGainOrControl) {
    // The name is printed as an optional, hence Some("d") in the expected text.
    EXPECT_THAT(failure(with_actuators(R"(<damper name="d" joint="hinge" kv="-1" ctrlrange="0 1"/>)")),
                HasSubstr("Damper actuator Some(\"d\") must have a non-negative kv"));
    EXPECT_THAT(failure(with_actuators(R"(<damper joint="hinge" kv="1" ctrlrange="-1 1"/>)")),
                HasSubstr("must have a non-negative ctrlrange"));
    // A missing ctrlrange is an error of its own, not read as an unbounded control.
    EXPECT_THAT(failure(with_actuators(R"(<damper joint="hinge" kv="1"/>)")), HasSubstr("needs a ctrlrange"));
}

}  // namespace
