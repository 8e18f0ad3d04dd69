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
VORRIK_FIELDS(Outer::Inner, value)

struct Marker {};
VORRIK_FIELDS(Marker)

}  // namespace sample

namespace {

using namespace vorrik_utils::fields;

static_assert(Described<sample::Site>);
static_assert(Described<sample::Outer::Inner>);
static_assert(!Described<int>);
static_assert(field_count<sample::Site> == 3);
static_assert(field_count<sample::Marker> == 0);
static_assert(field_names<sample::Site>()[2] == "type_");

TEST(Fields, VisitsEveryFieldInOrderMutableAndConst) {
    sample::Site site{"a", 2.0f, 3};
    std::vector<std::string> names;
    visit_fields(site, [&](std::string_view name, auto& member) {
        names.emplace_back(name);
        if constexpr (std::is_same_v<std::remove_cvref_t<decltype(member)>, int>) member = 9;
    });
    EXPECT_EQ(names, (std::vector<std::string>{"name", "size", "type_"}));
    EXPECT_EQ(site.type_, 9);

    const sample::Site& view = site;
    int consts = 0;
    visit_fields(view, [&](std::string_view, auto& member) {
        consts += std::is_const_v<std::remove_reference_t<decltype(member)>>;
    });
    EXPECT_EQ(consts, 3);
}

TEST(Fields, ForEachFieldGivesMemberPointers) {
    sample::Outer::Inner a{1};
    sample::Outer::Inner b{2};
    for_each_field<sample::Outer::Inner>([&](const auto& field) { std::swap(field.of(a), field.of(b)); });
    EXPECT_EQ(a.value, 2);
    EXPECT_EQ(b.value, 1);
}

}  // namespace
