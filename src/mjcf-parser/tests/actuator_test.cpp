/*
 * Checks how actuator elements are read, filled from defaults, validated and reported, by parsing
 * small documents held in strings. The table tests compare the outcome of a document with an
 * expected text passed through `located`, where `ok` stands for a document that is accepted. Other
 * tests load a model and pick elements by their index in document order, and one fills a General
 * by hand to check its padding without a parse.
 */
#include "mjcf/model/actuator/actuator.hpp"
#include "support/load.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace mjcf {
namespace {

using testing::load;
using testing::located;
using testing::outcome;
using testing::success_of;

std::string in_actuator(const std::string& content) { return "<mujoco><actuator>" + content + "</actuator></mujoco>"; }

// Keeps the order of the entries, so comparing the result checks both the texts and their
// sequence.
std::vector<std::string> ignored_texts(const std::vector<de_wrap::Ignored>& ignored) {
    std::vector<std::string> texts;
    for (const auto& entry : ignored) texts.push_back(entry.text());
    return texts;
}

// A bad value is reported as element@attribute and a reason, and an element of an unknown kind
// under `$value`. In these rows an unknown child that comes first has no location in its message,
// while one after a valid motor has.
TEST(Actuators, AttributeGrammar) {
    struct Row {
        std::string element;
        std::string expected;
    };
    // Number lists split at spaces and tabs, but not at commas, and an empty text is a list of
    // length 0. `group` takes 0 to 255 with an optional plus, so 256 and -1 fail. Variant names
    // must match exactly: case counts, and the space in ` filter` isn't trimmed. The same holds
    // for `True` as a boolean. Each attribute has its own list of names, so `none` suits biastype
    // but not gaintype.
    const std::vector<Row> rows = {
        {"<position ctrlrange='0  1'/>", "ok"},
        {"<position ctrlrange='0\t1'/>", "ok"},
        {"<motor ctrlrange='1'/>", "motor@ctrlrange: invalid length 1, expected an array of length 2 LOC"},
        {"<motor ctrlrange=''/>", "motor@ctrlrange: invalid length 0, expected an array of length 2 LOC"},
        {"<motor ctrlrange='1 2 3'/>", "motor@ctrlrange: expected array length 2, but found more elements LOC"},
        {"<motor gear='1 x'/>", "motor@gear: invalid type: string \"x\", expected f32 LOC"},
        {"<motor gear='1,2'/>", "motor@gear: invalid type: string \"1,2\", expected f32 LOC"},
        {"<position kp=''/>", "position@kp: invalid type: string \"\", expected f32 LOC"},
        {"<motor group='+3'/>", "ok"},
        {"<motor group='256'/>", "motor@group: invalid type: string \"256\", expected u8 LOC"},
        {"<motor group='-1'/>", "motor@group: invalid type: string \"-1\", expected u8 LOC"},
        {"<general actearly='True'/>", "general@actearly: invalid type: string \"True\", expected a boolean LOC"},
        {"<general dyntype='filterexact'/>", "ok"},
        {"<general dyntype=' filter'/>",
         "general@dyntype: unknown variant ` filter`, expected one of `none`, `integrator`, `filter`, "
         "`filterexact`, `muscle`, `user` LOC"},
        {"<general gaintype='none'/>",
         "general@gaintype: unknown variant `none`, expected one of `fixed`, `affine`, `muscle`, `user` LOC"},
        {"<general biastype='fixed'/>",
         "general@biastype: unknown variant `fixed`, expected one of `none`, `affine`, `muscle`, `user` LOC"},
        {"<motor ctrllimited='yes'/>",
         "motor@ctrllimited: unknown variant `yes`, expected one of `false`, `true`, `auto` LOC"},
        {"<cylinder/><damper ctrlrange='0 1'/><muscle/><intvelocity/>", "ok"},
        {"<Cylinder/>",
         "$value: unknown variant `Cylinder`, expected one of `general`, `motor`, `position`, `velocity`, "
         "`adhesion`, `muscle`, `cylinder`, `damper`, `intvelocity`"},
        {"<motor/><Motor/>",
         "$value: unknown variant `Motor`, expected one of `general`, `motor`, `position`, `velocity`, "
         "`adhesion`, `muscle`, `cylinder`, `damper`, `intvelocity` LOC"},
        {"text<motor/>",
         "$value: unknown variant `$text`, expected one of `general`, `motor`, `position`, `velocity`, "
         "`adhesion`, `muscle`, `cylinder`, `damper`, `intvelocity`"},
    };
    // EXPECT_EQ lets the loop go on after a failing row, and the streamed element tells which row
    // it was.
    for (const Row& row : rows)
        EXPECT_EQ(outcome(in_actuator(row.element)), located(row.expected)) << row.element;
}

TEST(Actuators, ValuesAsRead) {
    const Mujoco model = load(in_actuator(
        "<position kp=' 1e39 ' ctrlrange='0 1' group='+3'/><general dyntype='filterexact' gear=' 2 '/>"
        "<motor joint='j'/>"));
    // std::get throws if the element was read as another kind, so this line checks the kind as
    // well.
    const auto& position = std::get<Position>(model.actuator.at(0).elements.at(0));
    // 1e39 is above the largest float, about 3.4e38, and is expected to become infinity and not an
    // error. The spaces around it are ignored.
    EXPECT_TRUE(std::isinf(*position.kp));
    EXPECT_EQ(*position.group, 3);
    // The explicit conversion gives both sides the same plain array type for the comparison.
    EXPECT_EQ((std::array<float, 2>(*position.ctrlrange)), (std::array<float, 2>{0, 1}));
    const auto& general = std::get<General>(model.actuator[0].elements.at(1));
    EXPECT_EQ(general.dyntype, DynType::FilterExact);
    // The single number 2 is filled up with zeros to six places.
    EXPECT_EQ(general.gear_or_default(), (std::vector<float>{2, 0, 0, 0, 0, 0}));
    const auto& motor = std::get<Motor>(model.actuator[0].elements.at(2));
    EXPECT_EQ(motor.joint, "j");
    EXPECT_EQ(motor.info, testing::kLine1);
}

// A list shorter than its full length, 6 for gear and 11 for dynprm, is filled up from the
// default, which is 1 in the first place and 0 after it. A longer list is returned as it is.
TEST(Actuators, GearAndDynprmArePadded) {
    General general;
    EXPECT_EQ(general.gear_or_default(), (std::vector<float>{1, 0, 0, 0, 0, 0}));
    std::vector<float> dynprm(11, 0.0F);
    dynprm[0] = 1.0F;
    EXPECT_EQ(general.dynprm_or_default(), dynprm);
    // An empty list gives the same result as an unset one, so the leading 1 comes from the
    // default.
    general.gear = FloatList{};
    EXPECT_EQ(general.gear_or_default(), (std::vector<float>{1, 0, 0, 0, 0, 0}));
    general.gear = FloatList{1, 2, 3};
    EXPECT_EQ(general.gear_or_default(), (std::vector<float>{1, 2, 3, 0, 0, 0}));
    // Seven values are neither cut nor refused here; the length limit belongs to the validation
    // that runs when a document is loaded.
    general.gear = FloatList{1, 2, 3, 4, 5, 6, 7};
    EXPECT_EQ(general.gear_or_default(), (std::vector<float>{1, 2, 3, 4, 5, 6, 7}));
    general.dynprm = FloatList{0.5F};
    dynprm[0] = 0.5F;
    EXPECT_EQ(general.dynprm_or_default(), dynprm);
    // Twelve values, one above the full length, come back uncut.
    general.dynprm = FloatList(12, 3.0F);
    EXPECT_EQ(general.dynprm_or_default(), std::vector<float>(12, 3.0F));
}

// The shortcut kinds read the class's `<general>` default after their own.
TEST(Actuators, DefaultsOfTheOwnKindAndClassAndTheClassGeneral) {
    // The outer defaults set gear 2 and ctrlrange for general and forcerange for motor; class c,
    // nested in them, adds gear 5 for motor. The body's childclass must not reach the actuators:
    // the motor without a class is expected to get gear 2, not 5.
    const Mujoco model = load(
        "<mujoco><default><general gear='2' ctrlrange='0 1'/><motor forcerange='-1 1'/>"
        "<default class='c'><motor gear='5'/></default></default>"
        "<worldbody><body childclass='c'/></worldbody>"
        "<actuator><general/><general gear='1 2'/><motor/><motor class='c'/><velocity/></actuator></mujoco>");
    const auto& elements = model.actuator.at(0).elements;
    EXPECT_EQ(std::get<General>(elements.at(0)).gear_or_default(), (std::vector<float>{2, 0, 0, 0, 0, 0}));
    // The element's own gear wins over the default 2, and the missing places become 0.
    EXPECT_EQ(std::get<General>(elements.at(1)).gear_or_default(), (std::vector<float>{1, 2, 0, 0, 0, 0}));
    const auto& motor = std::get<Motor>(elements.at(2));
    // No motor default sets gear at this level, so the general value is used. The field itself
    // holds one number; padding happens in gear_or_default.
    EXPECT_EQ(motor.gear, (std::vector<float>{2}));
    EXPECT_EQ(motor.ctrlrange, (std::array<float, 2>{0, 1}));
    EXPECT_EQ((std::array<float, 2>(*motor.forcerange)), (std::array<float, 2>{-1, 1}));
    const auto& classed = std::get<Motor>(elements.at(3));
    // Gear 5 from the motor default of class c comes before the general default of 2.
    EXPECT_EQ(std::vector<float>(*classed.gear), std::vector<float>{5});
    // Class c doesn't set these two: forcerange comes from the outer motor default, ctrlrange from
    // the general one.
    EXPECT_TRUE(classed.forcerange);
    EXPECT_EQ(classed.ctrlrange, (std::array<float, 2>{0, 1}));
    // The expected record names three fields and leaves the others at their initial values, so
    // general defaults must fill nothing more.
    EXPECT_EQ(std::get<Velocity>(elements.at(4)),
              (Velocity{.ctrlrange = std::array<float, 2>{0, 1}, .gear = std::vector<float>{2}, .info = testing::kLine1}));
    // This message carries no location, so it isn't passed through `located`.
    EXPECT_EQ(outcome(in_actuator("<motor class='nope'/>")), "invalid class nope");
}

// The position row that breaks three rules shows the order: gear length, then ctrlrange with
// inheritrange, then kv with dampratio. For adhesion the gear length comes before the missing
// body. The row with kv in the defaults and dampratio on the element fails only because defaults
// are filled in first. Names must be unique across kinds, as the motor and the general named `a`
// show.
TEST(Actuators, ValidationInOrderAfterDefaults) {
    struct Row {
        std::string document;
        std::string expected;
    };
    // One number more than the six that gear may hold; the first row shows that six pass.
    const std::string seven = "gear='1 2 3 4 5 6 7'";
    const std::vector<Row> rows = {
        {in_actuator("<velocity gear='1 2 3 4 5 6'/>"), "ok"},
        {in_actuator("<velocity name='v' " + seven + "/>"),
         "Actuator Some(\"v\")'s gear has too much data LOC"},
        {in_actuator("<general " + seven + "/>"), "Actuator None's gear has too much data LOC"},
        {in_actuator("<motor " + seven + "/>"), "Actuator None's gear has too much data LOC"},
        {in_actuator("<position ctrlrange='0 1' inheritrange='1' kv='1' dampratio='1' " + seven + "/>"),
         "Actuator None's gear has too much data LOC"},
        {in_actuator("<position ctrlrange='0 1' inheritrange='1' kv='1' dampratio='1'/>"),
         "Actuator None has both ctrlrange and inheritrange LOC"},
        {in_actuator("<position kv='1' dampratio='1'/>"),
         "Actuator None has both kv and dampratio, which are mutually exclusive LOC"},
        {"<mujoco><default><position kv='2'/></default><actuator><position name='p' dampratio='1'/></actuator>"
         "</mujoco>",
         "Actuator Some(\"p\") has both kv and dampratio, which are mutually exclusive LOC"},
        {in_actuator("<adhesion name='pad' " + seven + "/>"), "Actuator Some(\"pad\")'s gear has too much data LOC"},
        {in_actuator("<adhesion name='pad'/>"), "Adhesion Actuator Some(\"pad\") should have target body name LOC"},
        {in_actuator("<adhesion body='b'/>"), "ok"},
        {in_actuator("<motor name='a'/><general name='a'/>"), "Duplicate actuator name found: `a`, LOC and LOC"},
    };
    for (const Row& row : rows) EXPECT_EQ(outcome(row.document), located(row.expected)) << row.document;
}

// The nested "foo@x" is recorded before "foo" and then folded into it.
TEST(Actuators, UnknownKeysAreListedInOrder) {
    const auto read = success_of<Mujoco>(
        "<mujoco><actuator foo='1'>\n<motor foo='1' joint='j'/>\n<motor joint='j'><foo x='1'/></motor>"
        "<position kp='1'>text</position><velocity KV='2'/></actuator></mujoco>");
    // The unknown attribute of `actuator` is listed without a location, the entries below it with
    // one.
    EXPECT_EQ(ignored_texts(read.ignored),
              (std::vector<std::string>{"actuator@foo", "motor@foo at line: 2 in: /m/robot.xml",
                                        "foo at line: 3 in: /m/robot.xml",
                                        "$text at line: 3 in: /m/robot.xml", "velocity@KV at line: 3 in: /m/robot.xml"}));
    // Attribute names are case-sensitive: `KV` is listed as ignored and doesn't fill `kv`.
    EXPECT_FALSE(std::get<Velocity>(read.model.actuator.at(0).elements.at(3)).kv);
}

}  // namespace
}  // namespace mjcf
