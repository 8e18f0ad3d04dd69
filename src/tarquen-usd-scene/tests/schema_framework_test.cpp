/*
 * Checks the shared rules for reading schemas with two small readers in place of real ones. The
 * typed reader runs only if the prim's type name matches, and the API reader only if its schema is
 * applied to the prim. Both return how many entries they added to the context, so a test can tell
 * a read that was refused from one that ran and found nothing.
 */
#include "memory_usd_stage.hpp"
#include "tarquen_usd_scene/schema/framework.hpp"

#include <gtest/gtest.h>

#include <array>

namespace tarquen_usd_scene {
namespace {

using testing::usd_stage_of;

// A reader that records two unsupported attributes of its schema and gives
// the number of entries it added.
constexpr std::array<std::string_view, 2> unsupported = {"physxScene:a", "physxScene:b"};

// Serves as the reader for the typed tests and as the worker behind `ApiReader`, so both gates
// lead to the same recording step.
class SceneReader final : public UsdTypedSchemaReader<std::size_t> {
public:
    std::size_t read_typed_schema_view(const UsdStage& stage, const UsdSchemaView& view,
                                       UsdSchemaReadContext& context) const override {
        // The context keeps entries from earlier reads, so the size is taken first and only the
        // growth is returned. Without this, the second read of /Scene below would give 2 instead
        // of 1.
        const auto before = context.entries().size();
        record_authored_attributes(stage, view.prim, "PhysxSceneAPI", unsupported, context);
        return context.entries().size() - before;
    }
};

class ApiReader final : public UsdSingleApplyApiReader<std::size_t> {
public:
    std::size_t read_api_schema_view(const UsdStage& stage, const UsdSchemaView& view,
                                     UsdSchemaReadContext& context) const override {
        return SceneReader().read_typed_schema_view(stage, view, context);
    }
    const UsdSchemaViewConstructor& view_constructor() const override { return constructor_; }

private:
    // Held as a member because `view_constructor` hands out a reference, which must outlive the
    // call.
    UsdApiViewConstructor constructor_{"PhysxSceneAPI"};
};

const char* const stage_text = R"(
def Xform "NotAScene"
{
    float physxScene:a = 1
}
def PhysicsScene "Scene" (
    prepend apiSchemas = ["PhysxSceneAPI", "PhysicsDriveAPI:angular", "PhysicsDriveAPI", "PhysicsLimitAPI:x", "PhysicsDriveAPI:linear", "PhysicsDriveAPI:"]
)
{
    float physxScene:a = 1
    float physxScene:b
}
def PhysicsScene "Unapplied"
{
    float physxScene:a = 1
    float physxScene:b = 2
}
)";

TEST(SchemaFramework, TypedReadNeedsTheExactTypeName) {
    const auto stage = usd_stage_of(stage_text);
    UsdSchemaReadContext context;
    // NotAScene authors physxScene:a, so a reader that ran here would leave an entry. The other
    // two calls cover a path with no prim and a type name that differs from the authored one only
    // in the case of one letter.
    EXPECT_FALSE(read_typed<std::size_t>(SceneReader(), "PhysicsScene", stage, "/NotAScene", context));
    EXPECT_FALSE(read_typed<std::size_t>(SceneReader(), "PhysicsScene", stage, "/Missing", context));
    EXPECT_FALSE(read_typed<std::size_t>(SceneReader(), "Physicsscene", stage, "/Scene", context));
    EXPECT_TRUE(context.entries().empty());
}

TEST(SchemaFramework, AuthoredUnsupportedAttributesAreRecordedOncePerRead) {
    const auto stage = usd_stage_of(stage_text);
    UsdSchemaReadContext context;
    // physxScene:b is declared without a value and records nothing.
    EXPECT_EQ(read_typed<std::size_t>(SceneReader(), "PhysicsScene", stage, "/Scene", context), 1u);
    EXPECT_EQ(read_typed<std::size_t>(SceneReader(), "PhysicsScene", stage, "/Scene", context), 1u);
    const UsdUnsupportedAuthoredAttr entry{"/Scene", "PhysxSceneAPI", "physxScene:a"};
    // The context does not merge duplicates: two reads of one prim leave two equal entries.
    EXPECT_EQ(context.entries(), (std::vector<UsdUnsupportedAuthoredAttr>{entry, entry}));
    // Both recording forms give the same entry.
    UsdSchemaReadContext a, b;
    a.record_unsupported_authored_attr(PrimRef("/Scene"), "PhysxSceneAPI", std::string_view("physxScene:a"));
    b.record_unsupported_authored_attr(PrimRef("/Scene"), "PhysxSceneAPI", std::string("physxScene:a"));
    EXPECT_EQ(a, b);
}

TEST(SchemaFramework, ApiReadNeedsTheSchemaApplied) {
    const auto stage = usd_stage_of(stage_text);
    UsdSchemaReadContext context;
    // Unapplied has the right type and gives both attributes a value, so the missing API is the
    // one thing that can stop this read.
    EXPECT_FALSE(ApiReader().read_api_schema(stage, "/Unapplied", context));
    EXPECT_TRUE(context.entries().empty());
    EXPECT_EQ(ApiReader().read_api_schema(stage, "/Scene", context), 1u);
}

TEST(SchemaFramework, InstanceViewsInAppliedOrder) {
    const auto stage = usd_stage_of(stage_text);
    std::vector<std::string> names;
    // The applied list mixes in another schema, PhysicsLimitAPI:x, which must be left out, and the
    // remaining names must keep the order in which they were applied.
    for (const auto& view : UsdInstanceViewConstructor("PhysicsDriveAPI").get_all(stage, "/Scene")) {
        EXPECT_EQ(view.prim.path(), "/Scene");
        names.push_back(view.instance);
    }
    // The bare schema name is no instance; the trailing colon gives an empty name.
    EXPECT_EQ(names, (std::vector<std::string>{"angular", "linear", ""}));
    EXPECT_TRUE(UsdInstanceViewConstructor("PhysicsDriveAPI").get_all(stage, "/NotAScene").empty());
}

}  // namespace
}  // namespace tarquen_usd_scene
