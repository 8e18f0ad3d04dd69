/*
 * Checks that a type yields its fully qualified name, template arguments included, and an index
 * that is equal for the same type and differs between the two types compared.
 */
#include "vorrik_utils/type_key.hpp"

#include <gtest/gtest.h>

#include <map>

namespace sample::inner {
struct Options {};
template <class T>
struct Holder {};
// The type states its own name through kTypeName. The stated name contains "union", a keyword that
// no C++ namespace can be called, so it could not be derived from the declaration.
struct Renamed {
    static constexpr std::string_view kTypeName = "sample::union::Renamed";
};
}  // namespace sample::inner

TEST(TypeKey, FullNamesAndDistinctStableIndices) {
    using namespace vorrik_utils;
    EXPECT_EQ(type_name<sample::inner::Options>(), "sample::inner::Options");
    EXPECT_EQ(type_name<sample::inner::Holder<sample::inner::Options>>(),
              "sample::inner::Holder<sample::inner::Options>");
    EXPECT_NE(type_index<sample::inner::Options>(), type_index<int>());
    EXPECT_EQ(type_index<sample::inner::Options>(), type_index<sample::inner::Options>());
    EXPECT_EQ(type_key<int>(), type_key<int>());
}

TEST(TypeKey, ATypeMayStateItsFullName) {
    using namespace vorrik_utils;
    EXPECT_EQ(type_name<sample::inner::Renamed>(), "sample::union::Renamed");
    // The stated name must also reach the key, not just type_name.
    EXPECT_EQ(type_key<sample::inner::Renamed>().name, "sample::union::Renamed");
}
