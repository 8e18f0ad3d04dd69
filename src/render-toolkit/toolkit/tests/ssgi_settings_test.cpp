// The global-illumination settings' value rules: sanitation, the window's
// effective scale, equality, the reflected scale names and the reflected
// records.

#include <render_toolkit/ssgi/screen_space_global_illumination.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace render_toolkit::ssgi {
namespace {

namespace app = render_platform::app;
using S = ScreenSpaceGlobalIllumination;

// NaN is unequal to everything, itself included, so cases built on it must check for the
// replacement value.
constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Each case spoils one field of a default value and states what must come out. Scales round up to
// the next of 1, 2, 4 and 8 and stop at 8, so 3 becomes 4 and 1000 becomes 8; counts and finite
// floats are clamped to their limits. Non-finite thickness and intensity take the default instead:
// -inf intensity gives 1, not the lower limit. The target and viewport sizes pass through
// untouched.
TEST(SsgiSanitation, EveryFieldIsBroughtIntoItsRange) {
    struct Case {
        std::string name;
        // Applied to a fresh default value, so a case shows the effect on its own field alone.
        std::function<void(S&)> set;
        std::function<bool(const S&)> holds;
    };
    const Case cases[] = {
        {"scale 0", [](S& s) { s.resolution_scale = 0; }, [](const S& s) { return s.resolution_scale == 1; }},
        {"scale 1", [](S& s) { s.resolution_scale = 1; }, [](const S& s) { return s.resolution_scale == 1; }},
        {"scale 3", [](S& s) { s.resolution_scale = 3; }, [](const S& s) { return s.resolution_scale == 4; }},
        {"scale 5", [](S& s) { s.resolution_scale = 5; }, [](const S& s) { return s.resolution_scale == 8; }},
        {"scale 7", [](S& s) { s.resolution_scale = 7; }, [](const S& s) { return s.resolution_scale == 8; }},
        {"scale 1000", [](S& s) { s.resolution_scale = 1000; }, [](const S& s) { return s.resolution_scale == 8; }},
        {"rays 0", [](S& s) { s.num_ray = 0; }, [](const S& s) { return s.num_ray == 1; }},
        {"rays 40", [](S& s) { s.num_ray = 40; }, [](const S& s) { return s.num_ray == 16; }},
        {"steps 0", [](S& s) { s.num_step = 0; }, [](const S& s) { return s.num_step == 1; }},
        {"steps 100", [](S& s) { s.num_step = 100; }, [](const S& s) { return s.num_step == 64; }},
        {"reflection steps 0", [](S& s) { s.r_num_step = 0; }, [](const S& s) { return s.r_num_step == 1; }},
        {"reflection steps 600", [](S& s) { s.r_num_step = 600; }, [](const S& s) { return s.r_num_step == 512; }},
        {"thickness NaN", [](S& s) { s.thickness = kNan; }, [](const S& s) { return s.thickness == 0.25f; }},
        {"thickness inf", [](S& s) { s.thickness = kInf; }, [](const S& s) { return s.thickness == 0.25f; }},
        {"thickness -1", [](S& s) { s.thickness = -1.0f; }, [](const S& s) { return s.thickness == 0.0f; }},
        {"thickness 11", [](S& s) { s.thickness = 11.0f; }, [](const S& s) { return s.thickness == 10.0f; }},
        {"intensity 20", [](S& s) { s.intensity = 20.0f; }, [](const S& s) { return s.intensity == 16.0f; }},
        {"intensity NaN", [](S& s) { s.intensity = kNan; }, [](const S& s) { return s.intensity == 1.0f; }},
        {"intensity -inf", [](S& s) { s.intensity = -kInf; }, [](const S& s) { return s.intensity == 1.0f; }},
        {"gi offset 9", [](S& s) { s.gi_denoise_offset = 9; }, [](const S& s) { return s.gi_denoise_offset == 3; }},
        {"reflection offset 4", [](S& s) { s.r_denoise_offset = 4; }, [](const S& s) { return s.r_denoise_offset == 3; }},
        {"sizes kept", [](S& s) { s.target = {3, 4, 5, 6}; s.viewport = {-1, 0, kInf, 2}; },
         [](const S& s) { return s.target == Eigen::Vector4f(3, 4, 5, 6) && s.viewport.x() == -1.0f && std::isinf(s.viewport.z()); }},
    };
    for (const Case& c : cases) {
        S s;
        c.set(s);
        const S out = sanitized(s);
        EXPECT_TRUE(c.holds(out)) << c.name;
        // Sanitation changes nothing of a sanitized value.
        EXPECT_TRUE(c.holds(sanitized(out))) << c.name;
    }
    // The defaults must already be legal, or a plain default value would change when sanitized.
    EXPECT_EQ(sanitized(S{}), S{});
}

// The result is the larger of the request, made legal as in sanitation, and a minimum set by the
// pixel count. The minimum is 1 up to 2,073,600 pixels, 2 up to 3,686,400, 4 up to 33,177,600 and
// 8 beyond. With 3,686,401 pixels a request for 2 is therefore raised to 4, while 8 stays 8.
// Limits are inclusive, which the pairs one pixel apart pin down.
TEST(EffectiveResolutionScale, RequestsAreMadeLegalAndLargeWindowsCoarsened) {
    const struct {
        std::uint64_t pixels;
        std::uint32_t requested, expected;
    } cases[] = {
        {1, 0, 1},           {1, 1, 1},           {1, 2, 2},           {1, 3, 4},           {1, 4, 4},
        {1, 5, 8},           {100, 3, 4},         {2'073'600, 1, 1},   {2'073'601, 1, 2},   {2'073'601, 4, 4},
        {3'686'400, 2, 2},   {3'686'401, 1, 4},   {3'686'401, 2, 4},   {3'686'401, 8, 8},   {33'177'600, 2, 4},
        {33'177'601, 1, 8},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(effective_resolution_scale(c.pixels, c.requested), c.expected) << c.pixels << " px, scale " << c.requested;
    }
}

// Zero and negative zero are equal though their bits differ, so a bytewise comparison would break
// this. A value holding NaN differs even from itself, so code that compares settings to detect a
// change would see one each time.
TEST(ScreenSpaceGlobalIllumination, EqualityComparesFloatsByValue) {
    S positive;
    S negative;
    positive.thickness = 0.0f;
    negative.thickness = -0.0f;
    negative.viewport = {-0.0f, 0.0f, -0.0f, 0.0f};
    EXPECT_TRUE(positive == negative);
    S nan;
    nan.thickness = kNan;
    EXPECT_FALSE(nan == nan);
    S other;
    // The last lane of the last field, so a comparison that stops early would miss it.
    other.viewport.w() = 1.0f;
    EXPECT_FALSE(other == S{});
}

// Names are matched without a type path, as the variants here have an empty one. The numeric value
// of each enumerator is the scale itself, so a cast gives 4 for Quarter, and converting back must
// return the same name.
TEST(ScreenSpaceGlobalIlluminationResolution, IsReflectedByNameWithTheScaleAsDiscriminant) {
    using R = app::Reflect<ScreenSpaceGlobalIlluminationResolution>;
    EXPECT_EQ(R::info().type_path, "render_toolkit::ssgi::ScreenSpaceGlobalIlluminationResolution");
    EXPECT_EQ(R::info().short_name(), "ScreenSpaceGlobalIlluminationResolution");
    EXPECT_EQ(R::info().module_name(), "render_toolkit");
    const struct {
        const char* name;
        std::uint32_t scale;
    } cases[] = {{"Full", 1}, {"Half", 2}, {"Quarter", 4}, {"Eighth", 8}};
    for (const auto& c : cases) {
        const auto got = R::from_dynamic(app::DynamicValue::variant("", c.name, app::VariantKind::Unit, {}));
        ASSERT_TRUE(got.has_value()) << c.name;
        EXPECT_EQ(static_cast<std::uint32_t>(*got), c.scale) << c.name;
        EXPECT_EQ(R::to_dynamic(*got).variant_name(), c.name);
    }
    // An unknown name gives an empty result, not a default scale.
    EXPECT_FALSE(R::from_dynamic(app::DynamicValue::variant("", "Double", app::VariantKind::Unit, {})).has_value());
}

// Shared checks for one record type: its path is the namespace plus the short name, its module is
// the first part of that path, and `fields` must match in order as well as in content. T needs a
// default constructor, equality and a reflection.
template <class T>
void expect_reflected_as(const char* short_name, const std::vector<std::string>& fields) {
    using R = app::Reflect<T>;
    EXPECT_EQ(R::info().type_path, std::string("render_toolkit::ssgi::") + short_name);
    EXPECT_EQ(R::info().short_name(), short_name);
    EXPECT_EQ(R::info().module_name(), "render_toolkit");
    EXPECT_EQ(R::info().kind, app::TypeKind::Struct);
    EXPECT_EQ(R::info().fields, fields);
    EXPECT_EQ(R::from_dynamic(app::DynamicValue::record("", {})), T{}) << "every missing field takes its default";
}

TEST(SsgiRecordsReflection, EachRecordIsReflectedFieldByFieldInDeclaredOrder) {
    expect_reflected_as<S>("ScreenSpaceGlobalIllumination", {"resolution_scale", "num_ray", "num_step", "thickness", "intensity",
                                                             "gi_denoise_offset", "r_num_step", "r_denoise_offset", "target", "viewport"});
    expect_reflected_as<SampleData>("SampleData", {"index", "subframe", "offset", "subframe_offset"});
    expect_reflected_as<DenoiseParams>("DenoiseParams", {"radius", "range"});

    // Values unlike the defaults come back whole, the fields by index in declared order.
    const S settings{4, 3, 9, 0.5f, 2.0f, 1, 40, 2, {1920, 1080, 1 / 1920.0f, 1 / 1080.0f}, {960, 540, 1 / 960.0f, 1 / 540.0f}};
    const app::DynamicValue dynamic = app::Reflect<S>::to_dynamic(settings);
    EXPECT_EQ(app::Reflect<S>::from_dynamic(dynamic), settings);
    // Index 3 is thickness, 6 is r_num_step and 9 is viewport, counted from zero in the declared
    // order.
    EXPECT_EQ(dynamic.field_at(3)->as_float(), 0.5f);
    EXPECT_EQ(dynamic.field_at(6)->as_unsigned(), 40u);
    EXPECT_EQ(dynamic.field_at(9)->field("y")->as_float(), 540.0f);
    const SampleData sample{17, 3, {0.25f, 1.0f / 3.0f}, {1.0f, 0.0f}};
    EXPECT_EQ(app::Reflect<SampleData>::from_dynamic(app::Reflect<SampleData>::to_dynamic(sample)), sample);
    // Negative values show that radius and range travel as signed integers; an unsigned route
    // would lose the sign.
    const DenoiseParams denoise{{-4, 2}, -8};
    const app::DynamicValue signed_values = app::Reflect<DenoiseParams>::to_dynamic(denoise);
    EXPECT_EQ(signed_values.field("radius")->field("x")->as_signed(), -4);
    EXPECT_EQ(app::Reflect<DenoiseParams>::from_dynamic(signed_values), denoise);
}

// A patch changes only what it names, down to a single vector lane: viewport.y becomes 5 while x,
// z and w keep their values.
TEST(SsgiRecordsReflection, APatchSetsTheNamedFieldsAndAWrongValueIsRefused) {
    S settings;
    app::apply_reflected(settings, app::DynamicValue::record("", {{"num_ray", app::DynamicValue::unsigned_int(6)},
                                                                  {"viewport", app::DynamicValue::record("", {{"y", app::DynamicValue::floating(5.0f)}})}}));
    S expected;
    expected.num_ray = 6;
    expected.viewport.y() = 5.0f;
    EXPECT_EQ(settings, expected);

    using D = app::DynamicValue;
    // No kind is converted to another, even where the value would fit: 6.0 is refused for a count
    // and the integer 1 for a thickness. Counts must fit 32 bits, so 2^32 is the first value too
    // large. A record that names another type is refused even when it is empty.
    const std::pair<const char*, D> wrong[] = {
        {"a float as an integer", D::record("", {{"num_ray", D::floating(6.0f)}})},
        {"an integer as a float", D::record("", {{"thickness", D::unsigned_int(1)}})},
        {"a count above 32 bits", D::record("", {{"num_step", D::unsigned_int(std::uint64_t{1} << 32)}})},
        {"a vector lane of another kind", D::record("", {{"target", D::record("", {{"z", D::boolean(true)}})}})},
        {"a vector as a scalar", D::record("", {{"viewport", D::floating(1.0f)}})},
        {"another type", D::record("render_toolkit::ssgi::SampleData", {})},
        {"not a record", D::unsigned_int(2)},
    };
    for (const auto& [name, value] : wrong) EXPECT_FALSE(app::Reflect<S>::from_dynamic(value).has_value()) << name;
    // The number 8 would fit, but it arrives as an unsigned value where a signed one is expected.
    EXPECT_FALSE(app::Reflect<DenoiseParams>::from_dynamic(D::record("", {{"range", D::unsigned_int(8)}})).has_value())
        << "the range is signed";
    // 2^31 is one more than the largest signed 32-bit integer, 2147483647.
    EXPECT_FALSE(app::Reflect<DenoiseParams>::from_dynamic(D::record("", {{"range", D::signed_int(std::int64_t{1} << 31)}})).has_value());
    // The extra s makes this an unknown field. Applying a patch reports failure by throwing,
    // whereas from_dynamic returns an empty result.
    EXPECT_THROW(app::apply_reflected(settings, D::record("", {{"num_rays", D::unsigned_int(1)}})), app::ApplyError);
    // The refused patch must leave the settings as the earlier one made them.
    EXPECT_EQ(settings, expected);
}

}  // namespace
}  // namespace render_toolkit::ssgi
