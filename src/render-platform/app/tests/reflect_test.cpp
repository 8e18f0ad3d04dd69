/*
 * Tests the path from a typed struct to a DynamicValue and back, and the registry that offers this
 * path by type. Reflect<Flags> names the struct's fields, apply_reflected() patches a struct from
 * a dynamic record, and the registry's component entry does the same for an entity in a World. Two
 * rules run through the tests: kinds are never converted into each other, and a refused patch
 * changes nothing.
 */
#include <render_platform/app/dynamic_value.hpp>
#include <render_platform/app/reflect.hpp>
#include <render_platform/app/type_registry.hpp>
#include <render_platform/app/world.hpp>

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <limits>
#include <thread>

namespace render_platform::app {
namespace {

struct Flags {
    bool shown = true;
    bool locked = false;
};

}  // namespace

// A specialization has to stand in a namespace that encloses the primary template, so the unnamed
// namespace is closed before it and opened again after it. The order of kFields is the order in
// which the registry lists the fields.
template <>
struct Reflect<Flags> : BoolRecordReflect<Flags> {
    static constexpr std::string_view kDoc = "Two switches.";
    static constexpr std::array<BoolField<Flags>, 2> kFields{{{"shown", &Flags::shown}, {"locked", &Flags::locked}}};
};

namespace {

TEST(DynamicValue, ARecordTakesThePatchsFieldsByNameAndRefusesUnknownOnes) {
    Flags flags;
    // A patch may be partial: shown is not mentioned and keeps its default of true.
    apply_reflected(flags, DynamicValue::record("", {{"locked", DynamicValue::boolean(true)}}));
    EXPECT_TRUE(flags.shown);
    EXPECT_TRUE(flags.locked);

    // In turn: an unknown field, a wrong kind for a known field, a valid field followed by a bad
    // one, and a value that is no record. The third would set locked to false if fields were
    // written before the whole patch had been checked.
    const DynamicValue wrong[] = {
        DynamicValue::record("", {{"hidden", DynamicValue::boolean(true)}}),
        DynamicValue::record("", {{"shown", DynamicValue::unsigned_int(1)}}),
        DynamicValue::record("", {{"locked", DynamicValue::boolean(false)}, {"shown", DynamicValue::none()}}),
        DynamicValue::boolean(false),
    };
    for (const DynamicValue& patch : wrong) {
        // Both fields differ from their defaults, so a patch that reset the struct would be
        // noticed too.
        Flags kept{false, true};
        EXPECT_THROW(apply_reflected(kept, patch), ApplyError);
        EXPECT_FALSE(kept.shown);
        EXPECT_TRUE(kept.locked) << "a refused patch changes no field, also not the ones before the fault";
    }
}

TEST(DynamicValue, AFloatKeepsItsExactValueAndOnlyAFloatPatchesIt) {
    for (const float value : {0.7285f, -0.0f, 1e-8f, 3.4028235e38f, -std::numeric_limits<float>::infinity()}) {
        const DynamicValue dynamic = DynamicValue::floating(value);
        EXPECT_EQ(dynamic.kind(), ValueKind::Float);
        ASSERT_TRUE(dynamic.as_float().has_value());
        // Comparing bits catches a lost sign of zero, since -0.0f == 0.0f holds.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(*dynamic.as_float()), std::bit_cast<std::uint32_t>(value));
        EXPECT_FALSE(dynamic.as_unsigned().has_value());
    }
    // Equality includes the kind, so 1.0f and the integer 1 differ although the numbers agree.
    EXPECT_NE(DynamicValue::floating(1.0f), DynamicValue::unsigned_int(1));
    EXPECT_NE(DynamicValue::floating(0.25f), DynamicValue::floating(0.5f));

    DynamicValue settings = DynamicValue::record("", {{"radius", DynamicValue::floating(0.5f)}, {"count", DynamicValue::unsigned_int(3)}});
    settings.apply(DynamicValue::record("", {{"radius", DynamicValue::floating(2.5f)}}));
    EXPECT_EQ(settings.field("radius")->as_float(), 2.5f);
    try {
        settings.apply(DynamicValue::record("", {{"radius", DynamicValue::unsigned_int(2)}}));
        ADD_FAILURE() << "an integer patched a float";
    } catch (const ApplyError& error) {
        // The message gives the patch's kind first, then the target's kind, then the field where
        // they met.
        EXPECT_STREQ(error.what(), "attempted to apply a value of kind unsigned integer to a value of kind float at radius");
    }
    EXPECT_THROW(settings.apply(DynamicValue::record("", {{"count", DynamicValue::floating(3.0f)}})), ApplyError);
    EXPECT_EQ(settings.field("radius")->as_float(), 2.5f);
    EXPECT_EQ(settings.field("count")->as_unsigned(), 3u);
}

TEST(DynamicValue, ASignedIntegerIsAKindOfItsOwn) {
    for (const std::int64_t value : {std::int64_t{-4}, std::int64_t{0}, std::numeric_limits<std::int64_t>::min()}) {
        const DynamicValue dynamic = DynamicValue::signed_int(value);
        EXPECT_EQ(dynamic.kind(), ValueKind::Signed);
        EXPECT_EQ(dynamic.as_signed(), value);
        // This also holds for 0, which an unsigned integer could represent: the accessor asks for
        // the kind, not for the range.
        EXPECT_FALSE(dynamic.as_unsigned().has_value());
    }
    EXPECT_NE(DynamicValue::signed_int(1), DynamicValue::unsigned_int(1));
    DynamicValue range = DynamicValue::record("", {{"range", DynamicValue::signed_int(8)}});
    range.apply(DynamicValue::record("", {{"range", DynamicValue::signed_int(-2)}}));
    EXPECT_EQ(range.field("range")->as_signed(), -2);
    try {
        range.apply(DynamicValue::record("", {{"range", DynamicValue::unsigned_int(2)}}));
        ADD_FAILURE() << "an unsigned integer patched a signed one";
    } catch (const ApplyError& error) {
        EXPECT_STREQ(error.what(), "attempted to apply a value of kind unsigned integer to a value of kind signed integer at range");
    }
}

TEST(TypeRegistry, CopiesShareOneRegistryAndRegisteringTwiceKeepsOneEntry) {
    TypeRegistry registry;
    // The copy is taken before anything is registered, so it can see Flags only if both handles
    // refer to the same registry.
    const TypeRegistry copy = registry;
    std::thread writer([&registry] {
        registry.write().register_type<Flags>();
        registry.write().register_component<Flags>();
    });
    // Joining first guarantees that both registrations are complete before the copy is read.
    writer.join();
    const TypeRegistry::Read types = copy.read();
    EXPECT_EQ(types.size(), 1U);
    const TypeRegistration* flags = types.get(vorrik_utils::type_index<Flags>());
    ASSERT_NE(flags, nullptr);
    EXPECT_EQ(flags->info.short_name(), "Flags");
    // The module name is just the outermost namespace, without app or the unnamed one.
    EXPECT_EQ(flags->info.module_name(), "render_platform");
    EXPECT_EQ(flags->info.fields, (std::vector<std::string>{"shown", "locked"}));
    ASSERT_TRUE(flags->component.has_value());

    World world;
    const Entity entity = world.spawn(Flags{});
    // The entity already has Flags, so insert() has to overwrite it. Both fields change from their
    // defaults, which shows that the whole value was carried over.
    flags->component->insert(world, entity, Reflect<Flags>::to_dynamic(Flags{false, true}));
    EXPECT_FALSE(world.get<Flags>(entity)->shown);
    EXPECT_TRUE(world.get<Flags>(entity)->locked);
}

}  // namespace
}  // namespace render_platform::app
