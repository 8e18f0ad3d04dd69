/*
 * Checks the viewport's pure geometry, the clearing of its image component and its reflection
 * data, without drawing anything. The geometry tests run tables of cases through the logical to
 * physical conversion and the aspect fit, comparing position and size as one optional array and
 * depth apart from it. The binding tests turn each camera case into a dynamic value and back, look
 * its fields up, then apply partial and malformed values to a live binding. The last test goes
 * through a registry and a world, finding types by path and inserting a component from a dynamic
 * value. Each test that needs a world builds its own, so the tests share no state.
 */
#include <tarquen_editor/viewport.hpp>

#include <render_platform/app/type_registry.hpp>
#include <render_platform/app/world.hpp>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace tarquen_editor::viewport {
namespace {

namespace rp = render_platform::app;

/// Any component: an entity spawned with one.
struct Marker {};
using render_platform::render::Viewport;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Sets position and size only, so the depth range keeps its defaults until a test changes it.
Viewport viewport(std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h) {
    Viewport out;
    out.physical_position = {x, y};
    out.physical_size = {w, h};
    return out;
}

/// Position and size, or nothing.
using Pixels = std::optional<std::array<std::uint32_t, 4>>;

// Flattening to an optional array lets one comparison cover both "no viewport" and all four
// numbers. Depth is left out, so the tests check it separately.
Pixels pixels(const std::optional<Viewport>& v) {
    if (!v) return std::nullopt;
    return std::array<std::uint32_t, 4>{v->physical_position.x(), v->physical_position.y(), v->physical_size.x(),
                                        v->physical_size.y()};
}

TEST(ViewportFrame, LogicalToPhysicalCoversEveryTouchedPixelInsideTheWindow) {
    // The third value is an optional scale override and the fourth the base scale. Width and
    // height are physical pixels: at scale 1.5 the 1920 by 1080 window is 1280 by 720 points.
    const WindowResolution hidpi{1920, 1080, std::nullopt, 1.5f};
    const WindowResolution plain{800, 600, std::nullopt, 1.0f};
    const WindowResolution doubled{800, 600, 2.0f, 1.0f};
    struct Case {
        std::string name;
        LogicalRect rect;
        WindowResolution window;
        Pixels expected;
    };
    // Minimum corners round down, maximum corners round up, and both are held inside the window.
    // At scale 1.5, x runs from 10.2 * 1.5 = 15.3, down to 15, to 110.4 * 1.5 = 165.6, up to 166,
    // giving a width of 151. From 40.5 to 40.75 the edges become 40 and 41, one pixel, while 40 to
    // 40 stays empty and gives nothing. A NaN corner counts as 0: as a maximum it lies left of or
    // above the minimum 10 and empties the rectangle, as a minimum it just starts at 0.
    const Case cases[] = {
        {"scale 1.5", {10.2f, 20.7f, 110.4f, 220.1f}, hidpi, std::array<std::uint32_t, 4>{15, 31, 151, 300}},
        {"cut at the right edge", {700.0f, 10.0f, 900.0f, 20.0f}, plain, std::array<std::uint32_t, 4>{700, 10, 100, 10}},
        {"wholly right of the window", {810.0f, 10.0f, 900.0f, 20.0f}, plain, std::nullopt},
        {"wholly left of and above the window", {-90.0f, -50.0f, -10.0f, -5.0f}, plain, std::nullopt},
        {"zero width at a pixel boundary", {40.0f, 10.0f, 40.0f, 20.0f}, plain, std::nullopt},
        {"a quarter point inside a pixel", {40.5f, 10.0f, 40.75f, 20.0f}, plain, std::array<std::uint32_t, 4>{40, 10, 1, 10}},
        {"override 2 over base 1", {10.0f, 20.0f, 30.0f, 40.0f}, doubled, std::array<std::uint32_t, 4>{20, 40, 40, 40}},
        {"1e30 points saturate to the window", {-1e30f, -1e30f, 1e30f, 1e30f}, plain, std::array<std::uint32_t, 4>{0, 0, 800, 600}},
        {"NaN corners give 0", {kNaN, 10.0f, 30.0f, kNaN}, plain, std::nullopt},
        {"NaN minimum starts at 0", {kNaN, kNaN, 30.0f, 40.0f}, plain, std::array<std::uint32_t, 4>{0, 0, 30, 40}},
    };
    for (const Case& c : cases) {
        // The conversion gets its resolution as an argument and no world, so a placeholder can
        // stand for the window entity.
        const ViewportFrame frame{rp::Entity::PLACEHOLDER, c.rect, false};
        const std::optional<Viewport> result = frame.logical_to_physical(c.window);
        EXPECT_EQ(pixels(result), c.expected) << c.name;
        // A rectangle that covers no pixel has no viewport to inspect; any other must span the
        // full depth range.
        if (result) {
            EXPECT_EQ(result->min_depth, 0.0f);
            EXPECT_EQ(result->max_depth, 1.0f);
        }
    }
}

TEST(ViewportFrame, AspectFittingCentresTheLargestPartWithTheAspect) {
    struct Case {
        std::string name;
        Viewport input;
        float aspect;
        std::array<std::uint32_t, 4> expected;
    };
    // The input is cut along one axis and the rest is split evenly. For 1000 by 500 at aspect 1
    // the width becomes 500 and x moves by (1000 - 500) / 2 = 250; at aspect 4 the height becomes
    // 1000 / 4 = 250 and y moves by 125. A side never falls below one pixel: 3 / 1000 is raised to
    // 1, and the offset (1000 - 1) / 2 rounds down to 499. An aspect that is zero, negative, NaN
    // or infinite, or an empty input, returns the rectangle unchanged.
    const Case cases[] = {
        {"wide to square", viewport(0, 0, 1000, 500), 1.0f, {250, 0, 500, 500}},
        {"wide to wider", viewport(0, 0, 1000, 500), 4.0f, {0, 125, 1000, 250}},
        {"offset input keeps its offset", viewport(10, 20, 1000, 500), 1.0f, {260, 20, 500, 500}},
        {"tall to very tall", viewport(0, 0, 3, 1000), 0.001f, {1, 0, 1, 1000}},
        {"tall to very wide raises the height to 1", viewport(0, 0, 3, 1000), 1000.0f, {0, 499, 3, 1}},
        {"aspect 0", viewport(5, 6, 300, 200), 0.0f, {5, 6, 300, 200}},
        {"negative aspect", viewport(5, 6, 300, 200), -2.0f, {5, 6, 300, 200}},
        {"NaN aspect", viewport(5, 6, 300, 200), kNaN, {5, 6, 300, 200}},
        {"infinite aspect", viewport(5, 6, 300, 200), kInf, {5, 6, 300, 200}},
        {"empty viewport", viewport(5, 6, 0, 200), 1.0f, {5, 6, 0, 200}},
        {"a huge aspect gives a 1-pixel height", viewport(0, 0, 4, 2), 3e38f, {0, 0, 4, 1}},
    };
    for (const Case& c : cases) {
        Viewport input = c.input;
        // A start depth other than 0 shows that fitting carries it over, also in the cases that
        // return the rectangle unchanged.
        input.min_depth = 0.25f;
        const Viewport fitted = fit_camera_viewport_aspect(input, c.aspect);
        EXPECT_EQ(pixels(fitted), Pixels(c.expected)) << c.name;
        EXPECT_EQ(fitted.min_depth, 0.25f) << c.name;
    }
}

// Covers the three states a caller can meet: component present, component already gone, and entity
// despawned. The last two must be harmless, so callers need no check of their own.
TEST(ViewportImagePresentation, ClearingTwiceRemovesOnceThenDoesNothing) {
    rp::World world;
    const rp::Entity shown = world.spawn(ViewportImagePresentation{}, ViewportState{});
    clear_image_presentation(world, shown);
    EXPECT_FALSE(world.has<ViewportImagePresentation>(shown));
    clear_image_presentation(world, shown);
    // Clearing takes only the presentation; the viewport's other components stay.
    EXPECT_TRUE(world.has<ViewportState>(shown));
    world.despawn(shown);
    clear_image_presentation(world, shown);
}

// ---- reflection -------------------------------------------------------

using Reflected = rp::Reflect<ViewportCameraBinding>;

TEST(ViewportCameraBindingReflection, CasesReflectWithTheirIndicesAndFields) {
    rp::World world;
    const rp::Entity camera = world.spawn(Marker{});
    const rp::TypeInfo& info = Reflected::info();
    EXPECT_EQ(info.type_path, "tarquen_editor::viewport::ViewportCameraBinding");
    EXPECT_EQ(info.short_name(), "ViewportCameraBinding");
    EXPECT_EQ(info.module_name(), "tarquen_editor");
    // The doc text is compared word for word, so rewording it on the type means changing it here
    // too.
    EXPECT_EQ(info.doc, "Camera selection and its current resolved Entity for one Viewport.");

    struct Case {
        ViewportCameraBinding binding;
        std::string name;
        std::size_t index;
        std::size_t fields;
        rp::VariantKind kind;
    };
    // The kind follows how the case names its fields: none for Unbound, one found by position for
    // Direct, named ones for Free and Indexed.
    const Case cases[] = {
        {{Unbound{}}, "Unbound", 0, 0, rp::VariantKind::Unit},
        {{Direct{camera}}, "Direct", 1, 1, rp::VariantKind::Tuple},
        {{Free{camera}}, "Free", 2, 1, rp::VariantKind::Struct},
        {{Indexed{1, 2, std::nullopt}}, "Indexed", 3, 3, rp::VariantKind::Struct},
    };
    for (const Case& c : cases) {
        const rp::DynamicValue value = Reflected::to_dynamic(c.binding);
        EXPECT_EQ(value.variant_name(), c.name);
        // The reflected index and the position in the underlying variant must both equal the
        // listed one, so reordering the alternatives in only one of the two places fails here.
        EXPECT_EQ(info.variant_index(value.variant_name()), c.index) << c.name;
        EXPECT_EQ(c.binding.binding.index(), c.index) << c.name;
        EXPECT_EQ(value.field_len(), c.fields) << c.name;
        EXPECT_EQ(value.variant_kind(), c.kind) << c.name;
        // A round trip gives the same case with the same fields.
        const std::optional<ViewportCameraBinding> back = Reflected::from_dynamic(value);
        ASSERT_TRUE(back.has_value()) << c.name;
        EXPECT_EQ(Reflected::to_dynamic(*back), value) << c.name;
    }
}

TEST(ViewportCameraBindingReflection, FieldsAreFoundByNameAndPosition) {
    rp::World world;
    const rp::Entity camera = world.spawn(Marker{});
    // Distinct numbers, 4 for the scene and 7 for the camera, show up a lookup that mixes the two
    // fields.
    const rp::DynamicValue indexed = Reflected::to_dynamic({Indexed{4, 7, camera}});
    EXPECT_EQ(indexed.index_of("resolved"), 2U);
    EXPECT_EQ(indexed.index_of("scene_index"), 0U);
    EXPECT_EQ(indexed.field("camera_index")->as_unsigned(), 7U);
    EXPECT_EQ(indexed.field_at(1)->as_unsigned(), 7U);
    // The inner optional is the field's own value, which may be unresolved; the outer one belongs
    // to the accessor.
    EXPECT_EQ(indexed.field_at(2)->as_optional_entity(), std::optional<std::optional<rp::Entity>>(camera));
    // Indexed has positions 0 to 2, so 3 is the first one past the end and yields null.
    EXPECT_EQ(indexed.field_at(3), nullptr);

    // A tuple case has no field names, so a lookup by name finds nothing, and only the position
    // reaches the camera.
    const rp::DynamicValue direct = Reflected::to_dynamic({Direct{camera}});
    EXPECT_EQ(direct.field("resolved"), nullptr);
    EXPECT_EQ(direct.index_of("resolved"), std::nullopt);
    ASSERT_NE(direct.field_at(0), nullptr);
    EXPECT_EQ(direct.field_at(0)->as_entity(), camera);
}

TEST(ViewportCameraBindingReflection, ApplyingChangesCaseOrFieldsAndRefusesAWrongShape) {
    rp::World world;
    const rp::Entity camera = world.spawn(Marker{});
    const rp::Entity other = world.spawn(Marker{});

    // Starting with a resolved camera shows that changing to Free takes the given empty value and
    // does not carry the old camera over.
    ViewportCameraBinding binding{Indexed{1, 2, camera}};
    rp::apply_reflected(binding, rp::DynamicValue::variant("", "Free", rp::VariantKind::Struct,
                                                           {{"resolved", rp::DynamicValue::none()}}));
    ASSERT_TRUE(std::holds_alternative<Free>(binding.binding));
    EXPECT_EQ(std::get<Free>(binding.binding).resolved, std::nullopt);

    // The same case takes only the fields given.
    binding = ViewportCameraBinding{Indexed{1, 2, camera}};
    rp::apply_reflected(binding, rp::DynamicValue::variant("", "Indexed", rp::VariantKind::Struct,
                                                           {{"resolved", rp::DynamicValue::optional_entity(other)}}));
    ASSERT_TRUE(std::holds_alternative<Indexed>(binding.binding));
    // Only "resolved" was given, so the scene index keeps its 1. The same partial value is refused
    // below when the target holds Free, because nothing then supplies the two indices.
    EXPECT_EQ(std::get<Indexed>(binding.binding).scene_index, 1U);
    EXPECT_EQ(std::get<Indexed>(binding.binding).resolved, other);

    // In order: no variant at all, an Indexed without its indices, a Direct holding a boolean
    // where an entity belongs, an unknown case name, and a well-formed Free labelled with another
    // type's path.
    const rp::DynamicValue wrong_shapes[] = {
        rp::DynamicValue::boolean(true),
        // Another case whose fields do not build it.
        rp::DynamicValue::variant("", "Indexed", rp::VariantKind::Struct, {{"resolved", rp::DynamicValue::none()}}),
        rp::DynamicValue::variant("", "Direct", rp::VariantKind::Tuple, {{"", rp::DynamicValue::boolean(false)}}),
        rp::DynamicValue::variant("", "Sideways", rp::VariantKind::Unit, {}),
        rp::DynamicValue::variant("tarquen_editor::viewport::ViewportImageScale", "Free", rp::VariantKind::Struct,
                                  {{"resolved", rp::DynamicValue::none()}}),
    };
    for (const rp::DynamicValue& wrong : wrong_shapes) {
        // A fresh binding for each value keeps one failure from hiding the effect of another. The
        // new case has to be built completely before the old one is replaced, or the checks after
        // the throw would fail.
        ViewportCameraBinding kept{Free{camera}};
        EXPECT_THROW(rp::apply_reflected(kept, wrong), rp::ApplyError);
        ASSERT_TRUE(std::holds_alternative<Free>(kept.binding));
        EXPECT_EQ(std::get<Free>(kept.binding).resolved, camera) << "a failed apply changes nothing";
    }
}

TEST(ViewportReflection, TheFourComponentsRegisterWithTheirPathsAndInsertByReflection) {
    rp::TypeRegistry registry;
    register_viewport_components(registry);
    rp::World world;
    const rp::Entity entity = world.spawn(Marker{});
    const rp::TypeRegistry::Read types = registry.read();
    // The exact count makes this test fail when registration gains or loses a type.
    EXPECT_EQ(types.size(), 4U);
    const rp::TypeRegistration* visibility =
        types.get_with_type_path("tarquen_editor::viewport::ViewportToolbarVisibility");
    ASSERT_NE(visibility, nullptr);
    EXPECT_EQ(visibility->info.fields, std::vector<std::string>{"visible"});
    // The component part is optional; it is what lets code that knows only a type path insert the
    // value into a world.
    ASSERT_TRUE(visibility->component.has_value());
    // Visible is true by default, so reading false back proves that the value came from the
    // dynamic one.
    visibility->component->insert(world, entity, rp::Reflect<ViewportToolbarVisibility>::to_dynamic({false}));
    ASSERT_NE(world.get<ViewportToolbarVisibility>(entity), nullptr);
    EXPECT_FALSE(world.get<ViewportToolbarVisibility>(entity)->visible);
    for (const char* path : {"tarquen_editor::viewport::ViewportState", "tarquen_editor::viewport::ViewportImageScale",
                             "tarquen_editor::viewport::ViewportCameraBinding"}) {
        ASSERT_NE(types.get_with_type_path(path), nullptr) << path;
        EXPECT_TRUE(types.get_with_type_path(path)->component.has_value()) << path;
    }
    // Insertion refuses a wrong shape with the same error as applying to an existing value.
    EXPECT_THROW(visibility->component->insert(world, entity, rp::DynamicValue::boolean(true)), rp::ApplyError);
}

}  // namespace
}  // namespace tarquen_editor::viewport
