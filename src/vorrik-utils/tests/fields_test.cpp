/*
 * Tests field lists that tie a record type to its member names and member pointers: their shape at
 * compile time, access through them at run time. The sample lists come from the macro or from a
 * hand-written vorrik_fields_of, whose unnamed pointer parameter serves only to select the
 * overload for a type.
 */
#include "vorrik_utils/fields.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace sample {

struct Site {
    std::string name;
    std::optional<float> size;
    int type_ = 0;
};
VORRIK_FIELDS(Site, name, size, type_)

struct Outer {
    struct Inner {
        int value = 0;
    };
};
// The list of a nested type stands outside its enclosing class, under the qualified name.
VORRIK_FIELDS(Outer::Inner, value)

struct Marker {};
VORRIK_FIELDS(Marker)

/// Field lists written by hand, as the macro would refuse them: one leaves
/// out the last member, one a middle member of the same type as the next.
struct Forgotten {
    float lower = 0.0f;
    float upper = 0.0f;
    bool closed = false;
};
constexpr auto vorrik_fields_of(const Forgotten*) noexcept {
    return std::make_tuple(vorrik_utils::fields::make_field("lower", &Forgotten::lower),
                           vorrik_utils::fields::make_field("upper", &Forgotten::upper));
}
struct Skipped {
    float lower = 0.0f;
    float middle = 0.0f;
    float upper = 0.0f;
};
// The two listed types, float and float, equal those of the first two members, so comparing types
// from the front finds no mismatch within the list.
constexpr auto vorrik_fields_of(const Skipped*) noexcept {
    return std::make_tuple(vorrik_utils::fields::make_field("lower", &Skipped::lower),
                           vorrik_utils::fields::make_field("upper", &Skipped::upper));
}

}  // namespace sample

namespace {

using namespace vorrik_utils::fields;

// These checks run while compiling, so a failure stops the build of the test.
static_assert(Described<sample::Site>);
static_assert(Described<sample::Outer::Inner>);
static_assert(!Described<int>);
static_assert(field_count<sample::Site> == 3);
// An empty list is still a list: a type without members has 0 fields and is fully covered.
static_assert(field_count<sample::Marker> == 0);
static_assert(field_names<sample::Site>()[2] == "type_");
static_assert(covers_members<sample::Site>());
static_assert(covers_members<sample::Marker>());
static_assert(!covers_members<sample::Forgotten>());
static_assert(!covers_members<sample::Skipped>());

TEST(Fields, VisitsEveryFieldInOrderMutableAndConst) {
    sample::Site site{"a", 2.0f, 3};
    std::vector<std::string> names;
    // The lambda is instantiated for each member type. The int test singles out type_, and the
    // write reaches site because members are passed by reference.
    visit_fields(site, [&](std::string_view name, auto& member) {
        names.emplace_back(name);
        if constexpr (std::is_same_v<std::remove_cvref_t<decltype(member)>, int>) member = 9;
    });
    EXPECT_EQ(names, (std::vector<std::string>{"name", "size", "type_"}));
    EXPECT_EQ(site.type_, 9);

    const sample::Site& view = site;
    int consts = 0;
    visit_fields(view, [&](std::string_view, auto& member) {
        // Adds 1 for each member seen as const, so 3 means that the constness of the record
        // reached all three fields.
        consts += std::is_const_v<std::remove_reference_t<decltype(member)>>;
    });
    EXPECT_EQ(consts, 3);
}

TEST(Fields, ForEachFieldGivesMemberPointers) {
    sample::Outer::Inner a{1};
    sample::Outer::Inner b{2};
    // No object is passed in; `of` applies one field to whichever object it is given, here two of
    // them.
    for_each_field<sample::Outer::Inner>([&](const auto& field) { std::swap(field.of(a), field.of(b)); });
    EXPECT_EQ(a.value, 2);
    EXPECT_EQ(b.value, 1);
}

}  // namespace
