// Inherits and specializes: their strength among the other arcs, through
// references and payloads, with classes in referenced layers and the
// overrides a referencing layer gives them.

#include "test_support/usd/memory_stage.hpp"
#include "test_support/usd/crate_writer.hpp"

#include <gtest/gtest.h>

namespace usd_reader {
namespace {

using testing::double_of;
using testing::open_in_memory;

/// The attribute's value at `prim`, checked for each (attribute, value) pair.
void expect_values(const Stage& stage, const std::string& prim,
                   const std::vector<std::pair<std::string, std::string>>& expected) {
    for (const auto& [name, value] : expected) EXPECT_EQ(double_of(stage, prim + "." + name), value) << prim << "." << name;
}

TEST(ClassArcs, EachArcIsStrongerThanTheNextInOrder) {
    // x_K is authored at strength K and at every weaker one, so its value
    // names the strongest arc that holds it: local 1, inherit 2, variant 3,
    // reference 4, payload 5, specialize 6.
    const auto stage = open_in_memory({{"root.usda", R"(#usda 1.0
class "C" { double x_L = 2  double x_I = 2 }
def "S" { double x_L = 6  double x_I = 6  double x_V = 6  double x_R = 6  double x_P = 6  double x_S = 6  double x_deep = 6 }
def "P" (
    inherits = </C>
    specializes = </S>
    references = @r.usda@</R>
    payload = @p.usda@</R>
    variants = { string v = "x" }
    prepend variantSets = "v"
) {
    double x_L = 1
    variantSet "v" = {
        "x" { double x_L = 3  double x_I = 3  double x_V = 3 }
    }
}
)"},
                                       {"r.usda", R"(#usda 1.0
def "R" ( specializes = </RBase> ) { double x_L = 4  double x_I = 4  double x_V = 4  double x_R = 4 }
def "RBase" { double x_deep = 7  double x_R = 7  double x_S = 7 }
)"},
                                       {"p.usda", R"(#usda 1.0
def "R" { double x_L = 5  double x_I = 5  double x_V = 5  double x_R = 5  double x_P = 5  double x_deep = 5 }
)"}},
                                      "root.usda");
    EXPECT_TRUE(stage->composition_errors().empty());
    expect_values(*stage, "/P",
                  {{"x_L", "Double(1.0)"},
                   {"x_I", "Double(2.0)"},
                   {"x_V", "Double(3.0)"},
                   {"x_R", "Double(4.0)"},
                   {"x_P", "Double(5.0)"},
                   {"x_S", "Double(6.0)"},
                   // A specialize inside the reference is weaker than the payload
                   // beside it, and than the root's own specialize.
                   {"x_deep", "Double(5.0)"}});
    EXPECT_FALSE(stage->status("/P").abstract);
    EXPECT_TRUE(stage->status("/C").abstract);
}

TEST(ClassArcs, AClassInAReferencedLayerIsOverriddenByTheReferencingLayer) {
    // A chess set: each piece is a reference to its asset, whose prim
    // inherits a global class of that layer and a local class of its own;
    // the set's layer restyles every piece through classes of the same names.
    const std::map<std::string, std::string> files = {
        {"pieces.usda", R"(#usda 1.0
( defaultPrim = "Pawn" )
class "_class_Piece" {
    double height = 1
    double color = 0
    def "Base" { double radius = 0.5 }
}
def Xform "Pawn" ( inherits = </_class_Piece> ) {
    double weight = 2
    class "_class_Part" { double shine = 1 }
    def "Head" ( inherits = </Pawn/_class_Part> ) {}
}
)"},
        {"set.usda", R"(#usda 1.0
def Xform "Set" {
    def "Pawn_1" ( references = @pieces.usda@ ) {}
    def "Pawn_2" ( prepend payload = @pieces.usda@ ) { double height = 3 }
    def "Pawn_3" ( references = @pieces.usda@ ) {
        over "_class_Part" { double shine = 5 }
    }
    over "Pawn_4" ( references = @pieces.usda@ ) {}
}
class "_class_Piece" { double color = 1 }
)"}};
    for (const bool crate : {false, true}) {
        SCOPED_TRACE(crate ? "crate" : "text");
        auto layers = files;
        if (crate) layers["pieces.usda"] = usd_fixtures::usda_to_usdc(files.at("pieces.usda"));
        const auto stage = open_in_memory(layers, "set.usda");
        EXPECT_TRUE(stage->composition_errors().empty());
        expect_values(*stage, "/Set/Pawn_1", {{"height", "Double(1.0)"}, {"color", "Double(1.0)"}, {"weight", "Double(2.0)"}});
        expect_values(*stage, "/Set/Pawn_2", {{"height", "Double(3.0)"}, {"color", "Double(1.0)"}});
        expect_values(*stage, "/Set/Pawn_1/Base", {{"radius", "Double(0.5)"}});
        expect_values(*stage, "/Set/Pawn_1/Head", {{"shine", "Double(1.0)"}});
        expect_values(*stage, "/Set/Pawn_3/Head", {{"shine", "Double(5.0)"}});
        // The set's class restyles Pawn_4 without making it a class.
        for (const char* prim : {"/Set/Pawn_1", "/Set/Pawn_2", "/Set/Pawn_4", "/Set/Pawn_1/Base", "/Set/Pawn_1/Head"}) {
            const auto status = stage->status(prim);
            EXPECT_TRUE(status.defined && !status.abstract) << prim;
        }
        EXPECT_TRUE(stage->status("/Set/Pawn_1/_class_Part").abstract);
        EXPECT_EQ(stage->type_name("/Set/Pawn_1"), "Xform");
    }
}

TEST(ClassArcs, ASpecializedBaseYieldsToTheInstanceWhereAnInheritedClassWouldNot) {
    // The referencing layer overrides the base of a referenced material:
    // through a specialize the material's own roughness still wins; through
    // an inherit the override does.
    for (const std::string arc : {"specializes", "inherits"}) {
        SCOPED_TRACE(arc);
        const auto stage = open_in_memory(
            {{"looks.usda", "#usda 1.0\ndef \"Metal\" ( " + arc +
                                " = </Base> ) { double roughness = 0.2 }\ndef \"Base\" { double roughness = 0.5  double ior = 1.5 }\n"},
             {"root.usda", "#usda 1.0\ndef \"Metal\" ( references = @looks.usda@</Metal> ) {}\n"
                           "over \"Base\" { double roughness = 0.9  double ior = 2 }\n"}},
            "root.usda");
        EXPECT_EQ(double_of(*stage, "/Metal.roughness"), arc == "specializes" ? "Double(0.2)" : "Double(0.9)");
        EXPECT_EQ(double_of(*stage, "/Metal.ior"), "Double(2.0)");
    }
}

TEST(ClassArcs, ClassesOfClassesListEditsAndMissingClasses) {
    const auto stage = open_in_memory({{"root.usda", R"(#usda 1.0
( subLayers = [@weak.usda@] )
class "Grand" { double g = 1  double shared = 1 }
class "Parent" ( inherits = </Grand> ) { double shared = 2 }
class "Other" { double o = 3 }
def "P" ( prepend inherits = </Parent> ) {}
def "Lonely" ( inherits = </Nowhere> ) { double here = 4 }
)"},
                                       {"weak.usda", "#usda 1.0\nover \"P\" ( inherits = [</Other>, </Gone>] ) {}\n"}},
                                      "root.usda");
    EXPECT_TRUE(stage->composition_errors().empty());
    expect_values(*stage, "/P", {{"g", "Double(1.0)"}, {"shared", "Double(2.0)"}, {"o", "Double(3.0)"}});
    expect_values(*stage, "/Lonely", {{"here", "Double(4.0)"}});
    EXPECT_TRUE(stage->status("/Lonely").defined);
}

TEST(ClassArcs, CyclesAndBadPathsAreDiagnosedAndTheRestComposes) {
    const auto stage = open_in_memory({{"root.usda", R"(#usda 1.0
class "A" ( inherits = </B> ) { double a = 1 }
class "B" ( inherits = </A> ) { double b = 2 }
def "Self" ( inherits = </Self/Inside> ) { double s = 3  def "Inside" {} }
def "Odd" ( specializes = </Odd.attribute> ) { double o = 4 }
)"}},
                                      "root.usda");
    std::vector<std::string> kinds;
    for (const auto& error : stage->composition_errors()) kinds.emplace_back(kind_name(error.kind));
    EXPECT_EQ(kinds, (std::vector<std::string>{"ArcCycle", "ArcCycle", "ArcCycle", "InvalidPrimPath"}));
    expect_values(*stage, "/A", {{"a", "Double(1.0)"}, {"b", "Double(2.0)"}});
    expect_values(*stage, "/Self", {{"s", "Double(3.0)"}});
    expect_values(*stage, "/Odd", {{"o", "Double(4.0)"}});
}

TEST(ClassArcs, TargetsInsideAnInternalReferenceKeepPathsOutsideIt) {
    // The prototype's mesh binds a material of the asset that holds it, out
    // of the prototype's own subtree; each instance keeps that binding.
    const auto stage = open_in_memory({{"asset.usda", R"(#usda 1.0
def "Asset" {
    def "Looks" { def Material "M" {} }
    def "Proto" { def Mesh "m" { rel material:binding = </Asset/Looks/M>  rel own = </Asset/Proto/m> } }
    def "Inst" ( references = </Asset/Proto> ) {}
}
)"},
                                       {"root.usda", R"(#usda 1.0
def "World" {
    def "X" ( references = @asset.usda@</Asset> ) {}
    def "Table" ( references = </World/Proto> ) {}
    def "Proto" { rel material:binding = </World/Looks/M> }
    def "Looks" { def Material "M" {} }
}
)"}},
                                      "root.usda");
    EXPECT_TRUE(stage->composition_errors().empty());
    EXPECT_EQ(stage->targets("/World/X/Inst/m.material:binding"), std::vector<std::string>{"/World/X/Looks/M"});
    EXPECT_EQ(stage->targets("/World/X/Inst/m.own"), std::vector<std::string>{"/World/X/Inst/m"});
    EXPECT_EQ(stage->targets("/World/Table.material:binding"), std::vector<std::string>{"/World/Looks/M"});
}

}  // namespace
}  // namespace usd_reader
