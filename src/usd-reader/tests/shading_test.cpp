// The stage's imaging and shading queries, asked of one fixture in USDA and
// in USDC form.

#include "test_support/usd/memory_stage.hpp"
#include "test_support/usd/crate_writer.hpp"
#include "usd_reader/error.hpp"
#include "usd_reader/imaging.hpp"
#include "usd_reader/shading.hpp"

#include <gtest/gtest.h>

namespace usd_reader {
namespace {

// One scene serves all the tests below. Hidden, Shown and Odd cover visibility and purpose, Looks
// holds the materials, Robot carries the collections and their bindings, and Weak and TokenStrong
// share a layout that differs in binding strength. Robot must stay ahead of TokenStrong, because a
// later test edits the first "strongerThanDescendants" it finds and means Robot's.
const char* const fixture = R"(#usda 1.0
def Xform "Hidden"
{
    token visibility = "invisible"
    def Xform "Child"
    {
        token visibility = "inherited"
        def Mesh "Leaf" {}
    }
}
def Xform "Shown"
{
    token visibility = "inherited"
    token purpose = "guide"
    def Mesh "Leaf"
    {
        token purpose = "proxy"
    }
    def Mesh "Plain" {}
}
def Mesh "Odd"
{
    token purpose = "sideways"
}
def Scope "Looks"
{
    def Material "A"
    {
        token outputs:surface.connect = </Looks/A/Shader.outputs:surface>
        def Shader "Shader"
        {
            color3f inputs:diffuseColor = (1, 0, 0)
            float inputs:roughness = 0.5
            token outputs:surface
        }
    }
    def Material "B" {}
    def Material "C" {}
    def Material "D" {}
}
def Xform "Robot" (
    prepend apiSchemas = ["CollectionAPI:grip", "CollectionAPI:all", "CollectionAPI:explicit", "CollectionAPI:props", "CollectionAPI:loop", "CollectionAPI:expr"]
)
{
    rel collection:grip:includes = [</Robot/Hand>]
    rel collection:grip:excludes = [</Robot/Hand/Thumb>]
    rel collection:all:includes = [</Robot.collection:grip>, </Robot/Arm>]
    bool collection:all:includeRoot = 0
    token collection:explicit:expansionRule = "explicitOnly"
    rel collection:explicit:includes = [</Robot/Hand>]
    token collection:props:expansionRule = "expandPrimsAndProperties"
    rel collection:props:includes = [</Robot/Hand>]
    rel collection:loop:includes = [</Robot.collection:loop>, </Robot/Arm>]
    pathExpression collection:expr:membershipExpression = "/Robot/*"

    rel material:binding = </Looks/A> (
        bindMaterialAs = "strongerThanDescendants"
    )
    rel material:binding:collection:physics:grip = [</Robot.collection:grip>, </Looks/C>]
    rel material:binding:collection:grip = [</Robot.collection:grip>, </Looks/D>]
    rel material:binding:collection:a:b:c = [</Robot.collection:grip>, </Looks/B>, </Looks/C>]

    def Xform "Hand"
    {
        rel material:binding = </Looks/B>
        def Xform "Thumb" {}
        def Xform "Finger"
        {
            float length = 1
        }
    }
    def Xform "Arm"
    {
        rel material:binding = </Looks/B>
        rel material:binding:physics = </Looks/C>
    }
}
def Xform "Weak"
{
    rel material:binding = </Looks/A> (
        bindMaterialAs = "weakerThanDescendants"
    )
    def Xform "Near"
    {
        rel material:binding = </Looks/B>
    }
    def Xform "Inherits" {}
}
def Xform "TokenStrong"
{
    rel material:binding = </Looks/A> (
        bindMaterialAs = "strongerThanDescendants"
    )
    def Xform "Near"
    {
        rel material:binding = </Looks/B>
    }
}
)";

// Gives the same scene read from text and from its crate conversion, so a test that loops over
// both also checks that the two readers agree. The first member is a label for failure messages.
// Every call opens fresh stages.
std::vector<std::pair<std::string, std::shared_ptr<const Stage>>> both_forms() {
    return {{"usda", testing::open_in_memory({{"s.usda", fixture}}, "s.usda")},
            {"usdc", testing::open_in_memory({{"s.usdc", usd_fixtures::usda_to_usdc(fixture)}}, "s.usdc")}};
}

// The two values inherit differently. Any invisible ancestor hides the prim, so "inherited" on
// /Hidden/Child does not bring its leaf back. For purpose the nearest opinion wins: /Shown/Leaf
// keeps its own "proxy" while /Shown/Plain takes "guide" from its parent. The unknown token
// "sideways" on /Odd falls back to "default".
TEST(Imaging, ComputedVisibilityAndPurposeInheritUpTheChain) {
    const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
        {"/Hidden/Child/Leaf", "invisible", "default"}, {"/Hidden", "invisible", "default"},
        {"/Shown/Leaf", "inherited", "proxy"},          {"/Shown/Plain", "inherited", "guide"},
        {"/Odd", "inherited", "default"},               {"/Looks", "inherited", "default"},
    };
    for (const auto& [form, stage] : both_forms())
        for (const auto& [prim, visibility, purpose] : cases) {
            EXPECT_EQ(computed_visibility(*stage, prim), visibility) << form << " " << prim;
            EXPECT_EQ(computed_purpose(*stage, prim), purpose) << form << " " << prim;
        }
}

TEST(Shading, ConnectionsAndShadingPropertyNames) {
    for (const auto& [form, stage] : both_forms()) {
        EXPECT_EQ(attribute_connections(*stage, "/Looks/A.outputs:surface"),
                  std::vector<std::string>{"/Looks/A/Shader.outputs:surface"}) << form;
        // A relationship has targets but no connections, so the result is empty although the
        // binding is authored.
        EXPECT_TRUE(attribute_connections(*stage, "/Robot.material:binding").empty()) << form;
        // Names come back without their "inputs:" or "outputs:" prefix, and each query leaves out
        // the other group.
        EXPECT_EQ(shading_input_names(*stage, "/Looks/A/Shader"), (std::vector<std::string>{"diffuseColor", "roughness"})) << form;
        EXPECT_EQ(shading_output_names(*stage, "/Looks/A/Shader"), std::vector<std::string>{"surface"}) << form;
    }
}

TEST(Shading, CollectionMembership) {
    // Each row holds a collection, a path and whether the path is a member. The same path changes
    // sides with the expansion rule: /Robot/Hand/Finger belongs to "grip" but not to "explicit",
    // and its `length` attribute belongs only where properties are expanded, as in "props". An
    // exclusion also holds through nesting, which keeps the thumb out of "all".
    const std::vector<std::tuple<std::string, std::string, bool>> cases = {
        {"/Robot.collection:grip", "/Robot/Hand", true},
        {"/Robot.collection:grip", "/Robot/Hand/Finger", true},
        {"/Robot.collection:grip", "/Robot/Hand/Thumb", false},  // the more specific exclusion decides
        {"/Robot.collection:grip", "/Robot/Hand/Finger.length", false},  // expandPrims stops at prims
        {"/Robot.collection:grip", "/Robot/Arm", false},
        {"/Robot.collection:grip", "/Robot", false},
        {"/Robot.collection:all", "/Robot/Hand/Finger", true},  // through the nested collection
        {"/Robot.collection:all", "/Robot/Hand/Thumb", false},
        {"/Robot.collection:all", "/Robot/Arm", true},
        {"/Robot.collection:explicit", "/Robot/Hand", true},
        {"/Robot.collection:explicit", "/Robot/Hand/Finger", false},
        {"/Robot.collection:props", "/Robot/Hand/Finger.length", true},
        {"/Robot.collection:loop", "/Robot/Arm", true},  // the cycle adds nothing and ends
        {"/Robot.collection:loop", "/Robot/Hand", false},
    };
    for (const auto& [form, stage] : both_forms()) {
        for (const auto& [collection, path, included] : cases)
            EXPECT_EQ(collection_membership(*stage, collection).includes(path), included) << form << " " << collection << " " << path;
        // The path must name a collection that exists on the prim; an unknown name or a bare prim
        // path is not enough.
        EXPECT_TRUE(is_collection_path(*stage, "/Robot.collection:grip"));
        EXPECT_FALSE(is_collection_path(*stage, "/Robot.collection:none"));
        EXPECT_FALSE(is_collection_path(*stage, "/Robot/Hand"));
        // An expression cannot be evaluated here, so asking for the membership must throw rather
        // than return an empty set that looks like a real answer.
        try {
            collection_membership(*stage, "/Robot.collection:expr");
            ADD_FAILURE() << form;
        } catch (const ReaderError& e) {
            EXPECT_EQ(std::string(e.what()), "USD collection membership expressions are not supported: /Robot.collection:expr");
        }
    }
}

TEST(Shading, ComputedBoundMaterial) {
    // Each row holds a prim, a purpose and the expected material. An empty purpose asks for the
    // all-purpose binding, and an empty material means that none is bound. A purpose without a
    // binding of its own falls back to the all-purpose walk, as /Weak/Inherits shows for
    // "physics".
    const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
        // The stronger ancestor binding beats the nearer one.
        {"/Robot/Arm", "", "/Looks/A"},
        // A matching collection binding of /Robot (weaker) stands in for its
        // direct binding, so the hand's own binding stays.
        {"/Robot/Hand", "", "/Looks/B"},
        // A physics binding on the prim itself; no stronger physics binding above.
        {"/Robot/Arm", "physics", "/Looks/C"},
        // The collection binding for physics includes the hand (its purpose is the first of two parts).
        {"/Robot/Hand/Finger", "physics", "/Looks/C"},
        // The excluded thumb: no physics binding, so the walk for all purposes.
        {"/Robot/Hand/Thumb", "physics", "/Looks/A"},
        {"/Weak/Near", "", "/Looks/B"},
        {"/Weak/Inherits", "", "/Looks/A"},
        {"/Weak/Inherits", "physics", "/Looks/A"},
        {"/TokenStrong/Near", "", "/Looks/A"},
        {"/Looks/A", "", ""},
    };
    for (const auto& [form, stage] : both_forms())
        for (const auto& [prim, purpose, material] : cases)
            EXPECT_EQ(computed_bound_material(*stage, prim, purpose).value_or(""), material) << form << " " << prim << " " << purpose;
}

// Calls the single-purpose step directly, with a hand-picked ancestor list, to see which binding
// it prefers on a prim. Unlike computed_bound_material, the caller supplies the ancestors and the
// cache.
TEST(Shading, CollectionBindingsCountByPurposeAndTargetCount) {
    // Without the stronger direct binding of /Robot the collection bindings show.
    const std::string text = std::string(fixture).replace(std::string(fixture).find("\"strongerThanDescendants\""), 25, "\"weakerThanDescendants\"");
    // The replaced length 25 is the 23-letter token plus its two quotes. Only the first match
    // changes, so TokenStrong keeps its strength.
    const auto stage = testing::open_in_memory({{"s.usda", text}}, "s.usda");
    const auto ancestors = prim_and_ancestors("/Robot/Hand/Finger");
    MembershipCache cache;
    // The hand's own direct binding is nearer than the collection bindings of /Robot.
    EXPECT_EQ(bound_material_for_purpose(*stage, "/Robot/Hand/Finger", ancestors, "", cache), "/Looks/B");
    // Leaving /Robot/Hand out of the list hides its direct binding, so what /Robot itself offers
    // can be seen.
    const std::vector<std::string> robot_only{"/Robot"};
    // The all-purpose collection binding ("grip", one part) matches; the
    // three-target one is ignored.
    EXPECT_EQ(bound_material_for_purpose(*stage, "/Robot/Hand/Finger", robot_only, "", cache), "/Looks/D");
    // The binding name has two parts after "collection", "physics" and "grip"; the first is the
    // purpose, so this one answers for "physics" with its second target.
    EXPECT_EQ(bound_material_for_purpose(*stage, "/Robot/Hand/Finger", robot_only, "physics", cache), "/Looks/C");
    // The collection excludes the thumb: the direct binding of /Robot is tried.
    EXPECT_EQ(bound_material_for_purpose(*stage, "/Robot/Hand/Thumb", robot_only, "", cache), "/Looks/A");
    // The calls ask about two prims and two purposes but consult one collection, "grip", so its
    // membership is stored once and reused.
    EXPECT_EQ(cache.size(), 1u);
}

}  // namespace
}  // namespace usd_reader
