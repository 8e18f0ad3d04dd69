/*
 * Checks the equality, tendon and contact sections: which attributes they require, which
 * combinations they refuse, and how defaults fill them. A table pairs small documents with the
 * expected outcome, then one larger document is loaded and its fields inspected. The final test
 * calls a method on a hand-built Fixed, without any XML.
 */
#include "mjcf/model/sections/contact.hpp"
#include "mjcf/model/sections/equality.hpp"
#include "mjcf/model/sections/tendon.hpp"
#include "support/load.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mjcf {
namespace {

using testing::load;
using testing::located;
using testing::outcome;

std::string in(const std::string& section, const std::string& content) {
    return "<mujoco><" + section + ">" + content + "</" + section + "></mujoco>";
}

TEST(EqualityTendonContact, MessagesAndRequiredAttributes) {
    // The expected text is either ok or the full error message. LOC stands where the message has a
    // location, and located() puts the real text in before the comparison.
    struct Row {
        std::string document;
        std::string expected;
    };
    // The line break and the indent after it belong to the message. The constraint's name follows,
    // printed as None when absent and as Some("c") when it is c.
    const std::string same_connect =
        "Equality constraint cannot connect the same body: a in EqualityConnect:\n            None LOC";
    // A connect needs both sites, or body1 with an anchor; a weld needs both sites or just body1.
    // The order of checks shows in the messages: equal bodies are reported even when the anchor is
    // missing too, and site2 with an anchor is reported as a mix, not as a missing site1. Equality
    // names are shared between kinds, so a weld and a joint both called e clash. An exclude,
    // unlike a connect or weld, may name the same body twice.
    const std::vector<Row> rows = {
        {in("equality", "<connect body1='a' anchor='0 0 0'/>"), "ok"},
        {in("equality", "<connect body1='a' body2='a'/>"), same_connect},
        {in("equality", "<connect name='c' body1='a' body2='a'/>"),
         "Equality constraint cannot connect the same body: a in EqualityConnect:\n            Some(\"c\") LOC"},
        {in("equality", "<connect anchor='0 0 0'/>"), "either site1/site2 or body1/anchor must be defined. LOC"},
        {in("equality", "<connect body2='b'/>"), "either site1/site2 or body1/anchor must be defined. LOC"},
        {in("equality", "<connect/>"), "either site1/site2 or body1/anchor must be defined. LOC"},
        {in("equality", "<connect body1='a' body2='b'/>"), "either site1/site2 or body1/anchor must be defined. LOC"},
        {in("equality", "<connect site1='s' site2='t'/>"), "ok"},
        {in("equality", "<connect site1='s'/>"), "either site1/site2 or body1/anchor must be defined. LOC"},
        {in("equality", "<connect site2='s' anchor='0 0 0'/>"),
         "can't define body/anchor and site1/site2 at the same time. LOC"},
        {in("equality", "<weld body1='a'/>"), "ok"},
        {in("equality", "<weld relpose='0 0 0 1 0 0 0'/>"),
         "either site1/site2 or body1 and optional (body2, anchor, relpose) must be defined. LOC"},
        {in("equality", "<weld torquescale='1'/>"),
         "either site1/site2 or body1 and optional (body2, anchor, relpose) must be defined. LOC"},
        {in("equality", "<weld site1='s' site2='t' torquescale='1'/>"), "ok"},
        {in("equality", "<weld site1='s' relpose='0 0 0 1 0 0 0'/>"),
         "can't define body/anchor and site1/site2 at the same time. LOC"},
        {in("equality", "<weld body1='b' body2='b'/>"),
         "Equality constraint cannot connect the same body: b in EqualityWeld:\n            None LOC"},
        {in("equality", "<joint/>"), "joint: missing field `@joint1` LOC"},
        {in("equality", "<joint joint1='j' active='yes'/>"),
         "joint@active: invalid type: string \"yes\", expected a boolean LOC"},
        {in("equality", "<connect body1='a' anchor='0 0'/>"),
         "connect@anchor: invalid length 2, expected an array of length 3 LOC"},
        {in("equality", "<connect body1='a' anchor='0 0 0 0'/>"),
         "connect@anchor: expected array length 3, but found more elements LOC"},
        {in("equality", "<weld body1='a' relpose='0 0 0 1 0 0 0 0'/>"),
         "weld@relpose: expected array length 7, but found more elements LOC"},
        {in("equality", "<weld name='e' body1='a'/><joint name='e' joint1='j'/>"),
         "Duplicate equality name found: `e`, LOC and LOC"},
        {in("equality", "<connect class='nope' body1='a' anchor='0 0 0'/>"), "invalid class nope"},
        {in("tendon", "<fixed><joint coef='1'/></fixed>"), "joint: missing field `@joint` LOC"},
        {in("tendon", "<fixed><joint/></fixed>"), "joint: missing field `@joint` LOC"},
        {in("tendon", "<fixed><joint joint='j'/></fixed>"), "joint: missing field `@coef` LOC"},
        {in("tendon", "<fixed range='0 1 2'/>"), "fixed@range: expected array length 2, but found more elements LOC"},
        {in("tendon", "<fixed range='1'/>"), "fixed@range: invalid length 1, expected an array of length 2 LOC"},
        {in("tendon", "<fixed range='0\t1'/>"), "ok"},
        {in("tendon", "<fixed limited='AUTO'/>"),
         "fixed@limited: unknown variant `AUTO`, expected one of `false`, `true`, `auto` LOC"},
        {in("tendon", "<fixed name='t'/><fixed name='t'/>"), "Duplicate tendon fixed name found: `t`, LOC and LOC"},
        {in("tendon", "<fixed class='nope'/>"), "invalid class nope"},
        {in("contact", "<exclude/>"), "exclude: missing field `@body1` LOC"},
        {in("contact", "<exclude body1='a'/>"), "exclude: missing field `@body2` LOC"},
        {in("contact", "<exclude body1='a' body2='a'/>"), "ok"},
        {in("contact", "<exclude name='x' body1='a' body2='b'/><exclude name='x' body1='a' body2='b'/>"),
         "Duplicate contact exclude name found: `x`, LOC and LOC"},
    };
    // Too few and too many list items give different messages: two anchor values report the length
    // found, four report only that more than 3 were given. Streaming the document names the
    // failing row.
    for (const Row& row : rows) EXPECT_EQ(outcome(row.document), located(row.expected)) << row.document;
}

TEST(EqualityTendonContact, ListsGatherAndClassesFillUnsetAttributes) {
    const Mujoco model = load(
        "<mujoco><default><equality name='dflt' active='false' solref='1 2'/>"
        "<tendon stiffness='3' springlength='1' material='m'/>"
        "<default class='c'><tendon damping='4'/></default></default>"
        "<worldbody><body childclass='c'/></worldbody>"
        "<equality><connect body1='a' anchor='0 0 0' solref=''/><weld name='w' body1='b'/><pair/>"
        "<connect name='c' site1='s' site2='t'/><joint name='j' joint1='j'/></equality>"
        "<tendon><fixed stiffness='5' springlength='2'><joint joint='j' coef='1'/></fixed><spatial/>"
        "<fixed class='c'/></tendon>"
        "<contact><exclude body1='a' body2='b'/><pair/><exclude name='' body1='c' body2='d'/></contact></mujoco>");
    const EqualitySet& equality = model.equality.at(0);
    // The weld and the pair between the two connects do not split the list: elements are gathered
    // by kind, in document order.
    ASSERT_EQ(equality.connect.size(), 2U);
    // An empty solref counts as set, so the class value 1 2 does not replace it. The weld, which
    // leaves solref out, does receive 1 2.
    EXPECT_TRUE(equality.connect[0].solref->empty());
    // The default's name is filled in like any other attribute, so the unnamed connect becomes
    // dflt while the weld keeps w.
    EXPECT_EQ(equality.connect[0].name, "dflt");
    // One equality element in the defaults serves the different constraint kinds; this weld gets
    // active='false' from it.
    EXPECT_EQ(equality.weld.at(0).active, false);
    EXPECT_EQ(std::vector<float>(*equality.weld[0].solref), (std::vector<float>{1, 2}));
    EXPECT_EQ(equality.weld[0].info, testing::kLine1);
    EXPECT_FALSE(equality.joint.at(0).joint2);

    const Tendon& tendon = model.tendon.at(0);
    ASSERT_EQ(tendon.fixed.size(), 2U);
    // Its own stiffness 5 and springlength 2 beat the defaults 3 and 1, while material, which it
    // leaves out, comes from the top class.
    EXPECT_EQ(tendon.fixed[0].stiffness, 5.0F);
    EXPECT_EQ(std::vector<float>(tendon.fixed[0].springlength), std::vector<float>{2});
    EXPECT_EQ(tendon.fixed[0].joint, (std::vector<tendon::Joint>{{"j", 1.0F}}));
    EXPECT_EQ(tendon.fixed[0].material, "m");
    // Fixed tendons take no childclass: the class 'c' comes from its own name.
    EXPECT_EQ(tendon.fixed[1].damping, 4.0F);
    // Class c sets only damping; stiffness 3 and springlength 1 reach it from the top class it is
    // nested in.
    EXPECT_EQ(tendon.fixed[1].stiffness, 3.0F);
    EXPECT_EQ(std::vector<float>(tendon.fixed[1].springlength), std::vector<float>{1});

    const Contact& contact = model.contact.at(0);
    ASSERT_EQ(contact.exclude.size(), 2U);
    // A missing name and an empty one stay distinct: the first exclude has no value, the second
    // holds an empty string.
    EXPECT_FALSE(contact.exclude[0].name);
    EXPECT_EQ(contact.exclude[1].name, "");
}

TEST(EqualityTendonContact, SolreflimitTakesTheFirstTwoValues) {
    struct Case {
        std::optional<std::vector<float>> given;
        std::array<float, 2> expected;
    };
    // Gaps are filled by position from 0.02 and 1: a lone 0.05 becomes 0.05 and 1. An empty list
    // behaves like an unset one, and values past the second are dropped, as the 9 is here.
    const std::vector<Case> cases = {
        {std::nullopt, {0.02F, 1.0F}},
        {std::vector<float>{}, {0.02F, 1.0F}},
        {std::vector<float>{0.05F}, {0.05F, 1.0F}},
        {std::vector<float>{0.1F, 0.5F, 9.0F}, {0.1F, 0.5F}},
    };
    for (const Case& c : cases) {
        // A fresh object for each case keeps one case's value from reaching the next.
        Fixed fixed;
        fixed.solreflimit = c.given;
        EXPECT_EQ(fixed.solreflimit_or_default(), c.expected);
    }
}

}  // namespace
}  // namespace mjcf
