/*
 * Checks the settings sections, compiler, option, statistic and visual, from reading through
 * merging to the values finally used. Most tests parse a short document with read, fold repeated
 * sections with merged_compiler or merge_all, and then compare the result of compile_options or
 * simulate_option with known defaults. Unset values survive reading and merging as unset and get
 * their defaults at that last step. The visual section differs: its children are filled with
 * defaults while it is read, which changes how a later section merges, and its values are
 * validated during the load. The remaining tests pin the error messages.
 */
#include "mjcf/model/mujoco.hpp"
#include "support/load.hpp"

#include <vorrik_utils/merge.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace mjcf {
namespace {

using testing::failure_of;
using testing::kLine1;
using testing::load;
using testing::load_failure;
using tarquen_scene_descriptor::physics::SimulateOption;
using vorrik_utils::merge::merge_all;

// Keeps the model and drops the ignored entries. A test that needs those calls success_of
// directly, as VisualDefaults does.
Mujoco read(std::string_view document) { return testing::success_of<Mujoco>(document).model; }

TEST(CompilerAtUse, UnsetSettingsTakeTheirDefaults) {
    // The full set of defaults, compared as one value. A document without a compiler and one with
    // an empty compiler element must both arrive here.
    const CompileOptions defaults{.angle = Angle::Degree, .euler_seq = EulerSeq{{'x', 'y', 'z'}}, .auto_limits = true,
                                  .fitaabb = false, .compress = false, .inertia_from_geom = LimitedType::Auto,
                                  .inertia_group_range = {0, 5}, .bound_mass = 0.0F, .bound_inertia = 0.0F,
                                  .set_total_mass = -1.0F};
    EXPECT_EQ(compile_options(std::nullopt), defaults);
    EXPECT_EQ(compile_options(read("<mujoco><compiler/></mujoco>").merged_compiler()), defaults);
    // The two sections overlap in angle alone, so degree from the later one wins. The first
    // section's fitaabb='1', which reads as true, and its boundmass='0.5' survive because the
    // second leaves them out.
    const auto merged = read("<mujoco><compiler angle='radian' fitaabb='1' boundmass='0.5'/><compiler eulerseq='zyx' "
                             "autolimits='false' compress='true' angle='degree' inertiafromgeom='true' "
                             "inertiagrouprange='1 3' boundinertia='0.25' settotalmass='14'/></mujoco>")
                            .merged_compiler();
    EXPECT_EQ(compile_options(merged),
              (CompileOptions{.angle = Angle::Degree, .euler_seq = EulerSeq{{'z', 'y', 'x'}}, .auto_limits = false,
                              .fitaabb = true, .compress = true, .inertia_from_geom = LimitedType::True,
                              .inertia_group_range = {1, 3}, .bound_mass = 0.5F, .bound_inertia = 0.25F,
                              .set_total_mass = 14.0F}));
    for (const char* attribute : {"boundmass", "boundinertia", "settotalmass"}) {
        // This stands outside the try block on purpose of the check: an infinite value passes
        // reading and merging, and is refused first by compile_options.
        const auto infinite = read(std::string("<mujoco><compiler ") + attribute + "='inf'/></mujoco>").merged_compiler();
        try {
            compile_options(infinite);
            // Reached when nothing was thrown, so an accepted infinity fails the test and names
            // the attribute.
            ADD_FAILURE() << attribute;
        } catch (const ParseError& error) {
            EXPECT_EQ(std::string(error.what()), std::string("compiler ") + attribute + " must be finite at line: 1 in: /m/robot.xml");
        }
    }
}

TEST(OptionAtUse, UnsetValuesTakeTheirDefaults) {
    const SimulateOption empty = simulate_option(std::nullopt);
    // An absent option and a default-constructed one must give the same settings, so the values
    // below hold for both.
    EXPECT_EQ(simulate_option(MjcfOption{}), empty);
    EXPECT_EQ(empty.timestep, 0.002F);
    EXPECT_EQ(empty.gravity, (std::array<float, 3>{0.0F, 0.0F, -9.81F}));
    EXPECT_EQ(empty.constraint_solver_iterations, 100u);
    EXPECT_EQ(empty.constraint_solver_tolerance, 0.0001F);
    EXPECT_EQ(empty.sdf_iterations, 10u);
    EXPECT_EQ(empty.sdf_initpoints, 40u);
    EXPECT_FALSE(empty.override_contact_force);
    EXPECT_FALSE(empty.override_friction);
    EXPECT_FALSE(empty.override_contact_margin);
    EXPECT_TRUE(empty.safty_damping_clamp);
    EXPECT_FALSE(empty.disable_damping);

    // The sections set different attributes, so the merged option has to carry values from both:
    // timestep from the first and iterations from the second.
    const auto option = merge_all(read("<mujoco><option timestep='0.01' tolerance='1e-8' gravity='0 0 -1'/>"
                                       "<option iterations='50' sdf_iterations='3' sdf_initpoints='7'/></mujoco>")
                                      .options);
    const SimulateOption set = simulate_option(option);
    EXPECT_EQ(set.timestep, 0.01F);
    // The written 1e-8 does not come through. The result is 1e-4, equal to the default checked
    // above.
    EXPECT_EQ(set.constraint_solver_tolerance, 1e-4F);
    EXPECT_EQ(set.gravity, (std::array<float, 3>{0.0F, 0.0F, -1.0F}));
    EXPECT_EQ(set.constraint_solver_iterations, 50u);
    EXPECT_EQ(set.sdf_iterations, 3u);
    EXPECT_EQ(set.sdf_initpoints, 7u);
    EXPECT_EQ(option->info, "at line: 1 in: /m/robot.xml");
}

TEST(OptionAtUse, EachFlagTurnsOneSwitch) {
    // Pairs the attribute name with a pointer to the member it controls, so one loop can test all
    // the switches. A new plain disable flag needs just one more row.
    const std::vector<std::pair<std::string, bool SimulateOption::*>> flags = {
        {"constraint", &SimulateOption::disable_constraints}, {"equality", &SimulateOption::disable_equality},
        {"frictionloss", &SimulateOption::disable_frictionloss}, {"limit", &SimulateOption::disable_limit},
        {"contact", &SimulateOption::disable_contacts},         {"gravity", &SimulateOption::disable_gravity},
        {"actuation", &SimulateOption::disable_actuators},
    };
    for (const auto& [flag, field] : flags) {
        for (const char* word : {"disable", "enable"}) {
            const SimulateOption option = simulate_option(merge_all(
                read("<mujoco><option><flag " + flag + "='" + word + "'/></option></mujoco>").options));
            // Starts from the defaults and changes a single field. Comparing the whole struct then
            // also catches a flag that moves some other switch.
            SimulateOption expected = simulate_option(std::nullopt);
            // The fields say disable, so the word disable stores true, and enable stores false,
            // which is the default.
            expected.*field = std::string_view(word) == "disable";
            EXPECT_EQ(option, expected) << flag << "=" << word;
        }
    }
    // The misspelt switch: refsafe off turns the damping clamp off.
    EXPECT_FALSE(simulate_option(merge_all(
                     read("<mujoco><option><flag refsafe='disable'/></option></mujoco>").options))
                     .safty_damping_clamp);
    EXPECT_TRUE(simulate_option(merge_all(read("<mujoco><option><flag refsafe='enable'/></option></mujoco>").options))
                    .safty_damping_clamp);
}

// Writing o_friction or o_margin alone has no effect. The values are applied once the flag child
// says override='enable'.
TEST(OptionAtUse, OverridesNeedTheOverrideFlag) {
    const auto written = "<option o_friction='0.7 0.01' o_margin='0.1'";
    const SimulateOption off = simulate_option(merge_all(read("<mujoco>" + std::string(written) + "/></mujoco>").options));
    EXPECT_FALSE(off.override_friction);
    EXPECT_FALSE(off.override_contact_margin);
    const SimulateOption on = simulate_option(merge_all(
        read("<mujoco>" + std::string(written) + "><flag override='enable'/></option></mujoco>").options));
    // Two values were written, and the third, 0.0001, is filled in from the friction defaults.
    EXPECT_EQ(on.override_friction, (std::array<float, 3>{0.7F, 0.01F, 0.0001F}));
    EXPECT_EQ(on.override_contact_margin, 0.1F);
    const SimulateOption margin = simulate_option(
        merge_all(read("<mujoco><option><flag override='enable'/></option></mujoco>").options));
    // With the override on and no o_margin written, the margin is set to zero, which is not the
    // same as the unset margin expected when the override is off.
    EXPECT_EQ(margin.override_contact_margin, 0.0F);
}

TEST(OptionOverrides, FillToTheirSizes) {
    MjcfOption option;
    // Without the attributes the three accessors return nothing at all, not their fill values.
    EXPECT_FALSE(option.o_solref());
    EXPECT_FALSE(option.o_solimp());
    EXPECT_FALSE(option.o_friction());
    // Covers lists that are too short, too long and empty. The one solref value is completed with
    // 1, the sixth solimp value, 7, is dropped, and the empty friction takes all three defaults.
    // An empty attribute therefore still counts as written, unlike the missing ones above.
    option = read("<mujoco><option o_solref='0.05' o_solimp='0.8 0.9 0.01 0.5 2 7' o_friction=''/></mujoco>")
                 .options.at(0);
    EXPECT_EQ(option.o_solref(), (std::array<float, 2>{0.05F, 1.0F}));
    EXPECT_EQ(option.o_solimp(), (std::array<float, 5>{0.8F, 0.9F, 0.01F, 0.5F, 2.0F}));
    EXPECT_EQ(option.o_friction(), (std::array<float, 3>{1.0F, 0.005F, 0.0001F}));
}

TEST(SectionMerges, LaterSectionsWinAsTheirPartsSay) {
    // Each kind of section repeats with a different overlap: option and visual differ in their
    // children, and statistic writes extent twice with a center in between.
    const Mujoco model = read(
        "<mujoco><option timestep='0.01'><flag contact='disable'/></option>"
        "<option iterations='50'><flag gravity='disable'/></option>"
        "<statistic extent='2'/><statistic center='0 0 1'/><statistic extent='3'/>"
        "<visual><global fovy='60'/><quality shadowsize='2048'/><rgba haze='1 1 1 1'/><probe texture='a'/></visual><visual><headlight active='0'/><probe/></visual>"
        "</mujoco>");
    const MjcfOption option = *merge_all(model.options);
    // Compared with the double 0.01, which a float field would not equal. The narrowing to float
    // shows up later, in the simulate option.
    EXPECT_EQ(option.timestep, 0.01);
    EXPECT_EQ(option.iterations, 50u);
    // A later flag replaces the earlier one whole.
    EXPECT_FALSE(option.flag->contact);
    EXPECT_EQ(option.flag->gravity, FlagStat::Disable);
    const SceneStatistic statistic = *merge_all(model.statistic);
    EXPECT_EQ(statistic.extent, 3.0F);
    // The center comes from the middle section, and the last one, which sets just extent, does not
    // clear it.
    EXPECT_EQ(statistic.center, (std::array<float, 3>{0, 0, 1}));
    const Visual visual = *merge_all(model.visual);
    // The later visual has no global, yet the 60 from the first is lost: the missing child was
    // filled with defaults while reading, and those replace the earlier child. The shadow size and
    // haze go back to unset for the same reason.
    EXPECT_EQ(visual.global.fovy, 45.0F);
    EXPECT_FALSE(visual.quality.dir_shadow_size);
    EXPECT_FALSE(visual.rgba.haze);
    EXPECT_EQ(visual.head_light.active, 0u);
    // Probes are the exception, being appended: one from each section, the earlier one first.
    ASSERT_EQ(visual.probes.size(), 2u);
    EXPECT_EQ(visual.probes[0].texture, "a");

    Visual keep = model.visual[0];
    // Keep reverses the outcome for the children, so fovy stays 60, but the probes are still
    // appended.
    vorrik_utils::merge::merge(keep, model.visual[1], vorrik_utils::merge::MergeStrategy::Keep);
    EXPECT_EQ(keep.global.fovy, 60.0F);
    EXPECT_EQ(keep.probes.size(), 2u);
    // The global children differ as well, 60 against the default 45, but the conflict reported is
    // the one in head_light.
    Visual strict = model.visual[0];
    try {
        vorrik_utils::merge::merge(strict, model.visual[1], vorrik_utils::merge::MergeStrategy::NoConflict);
        ADD_FAILURE() << "merged";
    } catch (const vorrik_utils::merge::MergeError& error) {
        EXPECT_STREQ(error.what(), "Conflict found during merge_no_conflict for field head_light");
    }
    // A refused merge leaves its target as it was, with no probe appended.
    EXPECT_EQ(strict, model.visual[0]);
}

TEST(VisualDefaults, MissingChildrenAndAttributesTakeTheirValues) {
    const Visual visual = read("<mujoco><visual/></mujoco>").visual.at(0);
    EXPECT_EQ(visual.head_light.ambient, (std::array<float, 3>{0.1F, 0.1F, 0.1F}));
    EXPECT_EQ(visual.head_light.diffuse, (std::array<float, 3>{0.4F, 0.4F, 0.4F}));
    EXPECT_EQ(visual.head_light.specular, (std::array<float, 3>{0.5F, 0.5F, 0.5F}));
    EXPECT_EQ(visual.head_light.active, 1u);
    // These values are positional, so reordering the struct's fields can shift their meaning
    // without a compile error where neighbouring types agree.
    EXPECT_EQ(visual.global, (VisualGlobal{false, 45.0F, 90.0F, -45.0F, false, false, ""}));
    // The shadow size has no default and stays unset, as does haze below, so users of the model
    // must handle the missing value.
    EXPECT_FALSE(visual.quality.dir_shadow_size);
    EXPECT_EQ(visual.map, (Mapping{5000.0F, 5000.0F, 0.01F, 50.0F, "", 1000.0F}));
    EXPECT_EQ(visual.rgba.fog, (std::array<float, 4>{0.75F, 0.75F, 0.75F, 1.0F}));
    EXPECT_FALSE(visual.rgba.haze);
    EXPECT_EQ(visual.rgba.joint, (std::array<float, 4>{0.2F, 0.6F, 0.8F, 1.0F}));
    EXPECT_EQ(visual.rgba.bv, (std::array<float, 4>{0.0F, 1.0F, 0.0F, 0.5F}));
    EXPECT_EQ(visual.rgba.contact_force, (std::array<float, 4>{0.7F, 0.9F, 0.9F, 1.0F}));
    EXPECT_EQ(visual.ssgi, (Ssgi{false, 2, 2, 8, 0.25F, 1.0F, 3, 64, 3}));
    EXPECT_FALSE(visual.ssao.active);
    EXPECT_EQ(visual.tonemapping.method, ToneMappingMethod::None);
    EXPECT_EQ(visual.info, kLine1);
    // The defaults have to satisfy the section's own rules, otherwise an empty visual element
    // could not load.
    EXPECT_NO_THROW(visual.validate());

    // The probes are split by a headlight to show that they still gather in order, and the
    // capitalised Headlight is an unknown child that is ignored.
    const auto children = testing::success_of<Mujoco>(
        "<mujoco><visual><probe/><headlight/><probe position='1 2 3'/><tonemapping method='aces'/>"
        "<ssgi raycount='100'/><Headlight/></visual></mujoco>");
    const Visual& read_back = children.model.visual.at(0);
    ASSERT_EQ(read_back.probes.size(), 2u);
    EXPECT_EQ(read_back.probes[1].position, (std::array<float, 3>{1, 2, 3}));
    EXPECT_EQ(read_back.tonemapping.method, ToneMappingMethod::Aces);
    EXPECT_EQ(read_back.ssgi.ray_count, 100u);
    // Records without a location never report theirs.
    ASSERT_EQ(children.ignored.size(), 1u);
    EXPECT_EQ(children.ignored[0].text(), "Headlight " + kLine1);
}

// One error is reported per load, in a fixed order: global comes before map, and fog before joint,
// even when both are bad. NaN has to fail, so a check written as value <= 0 would let it through.
TEST(VisualValidation, MessagesInOrderWithNaN) {
    const std::string at = " " + kLine1;
    // An empty message means the document must load. With znear='100' the zfar is the default 50,
    // so the pair fails although zfar was not written. Orthographic lifts the upper limit of 180
    // on fovy but not the need for a positive value. A quality without sizes passes, while an
    // explicit 0 does not.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"<global fovy='0' orthographic='true'/>", "visual global fovy should be positive" + at},
        {"<global fovy='nan'/>", "visual global fovy should be positive" + at},
        {"<global fovy='180'/>", "perspective visual global fovy should be less than 180" + at},
        {"<global fovy='180' orthographic='true'/>", ""},
        {"<quality shadowsize='0'/>", "visual quality shadowsize should be positive" + at},
        {"<quality pointshadowsize='0'/>", "visual quality pointshadowsize should be positive" + at},
        {"<quality/>", ""},
        {"<map znear='0'/>", "visual map znear should be positive" + at},
        {"<map znear='nan'/>", "visual map znear should be positive" + at},
        {"<map znear='100'/>", "visual map zfar should be greater than znear" + at},
        {"<map zfar='nan'/>", "visual map zfar should be greater than znear" + at},
        {"<rgba fog='1 1 1 2' joint='-1 0 0 1'/>", "visual rgba fog should be in [0, 1]" + at},
        {"<rgba haze='0 0 0 -1'/>", "visual rgba haze should be in [0, 1]" + at},
        {"<rgba joint='0 nan 0 1'/>", "visual rgba joint should be in [0, 1]" + at},
        {"<rgba bv='0 0 0 1.5'/>", "visual rgba bv should be in [0, 1]" + at},
        {"<rgba contactforce='0 0 0 -0.5'/>", "visual rgba contactforce should be in [0, 1]" + at},
        {"<global fovy='0'/><map znear='0'/>", "visual global fovy should be positive" + at},
    };
    for (const auto& [children, message] : cases)
        testing::expect_load("<mujoco><visual>" + children + "</visual></mujoco>", message);
    // A later section that fails stops the load.
    EXPECT_EQ(load_failure("<mujoco><visual/><visual>\n<map znear='0'/></visual></mujoco>"),
              "visual map znear should be positive at line: 2 in: /m/robot.xml");
}

TEST(SettingsReading, KeywordsAndRepeatsAreRefused) {
    // Flags take the two words and nothing else, so 1 and 0 are refused here although fitaabb
    // accepts 1. Sections may repeat, but a single-valued child such as flag or headlight may not
    // repeat inside one section. The tonemapping child may be left out, but once present it needs
    // its method. Fixed-size arrays must have the exact length, unlike the o_ lists, which are
    // filled up.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"<option><flag contact='1'/></option>",
         "flag@contact: unknown variant `1`, expected `disable` or `enable` " + kLine1},
        {"<option><flag contact='0'/></option>",
         "flag@contact: unknown variant `0`, expected `disable` or `enable` " + kLine1},
        {"<option><flag contact='Disable'/></option>",
         "flag@contact: unknown variant `Disable`, expected `disable` or `enable` " + kLine1},
        {"<option><flag/><flag/></option>", "option: duplicate field `flag` " + kLine1},
        {"<option gravity='0 0'/>", "option@gravity: invalid length 2, expected an array of length 3 " + kLine1},
        {"<option iterations='-1'/>", "option@iterations: invalid type: string \"-1\", expected u64 " + kLine1},
        {"<compiler angle='Radian'/>", "compiler@angle: unknown variant `Radian`, expected `radian` or `degree` " +
                                           kLine1},
        {"<statistic center='0 0'/>",
         "statistic@center: invalid length 2, expected an array of length 3 " + kLine1},
        {"<visual><headlight/><headlight/></visual>", "visual: duplicate field `headlight` " + kLine1},
        {"<visual><headlight ambient='1 1'/></visual>",
         "headlight@ambient: invalid length 2, expected an array of length 3 " + kLine1},
        {"<visual><tonemapping/></visual>", "tonemapping: missing field `@method` " + kLine1},
        {"<visual><tonemapping method='filmic'/></visual>",
         "tonemapping@method: unknown variant `filmic`, expected `none` or `aces` " + kLine1},
    };
    // The section text is printed on failure, since several rows share nearly the same message.
    for (const auto& [section, message] : cases)
        EXPECT_EQ(failure_of<Mujoco>("<mujoco>" + section + "</mujoco>"), message) << section;
}

}  // namespace
}  // namespace mjcf
