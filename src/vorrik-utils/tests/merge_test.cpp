/*
 * Tests merging an incoming value into a receiver, with a strategy to settle what happens when
 * both sides have a value. Optionals, lists and name-keyed maps have their own rules, and records
 * merge field by field in the order of their field list, down into nested records. A conflict
 * throws MergeError and leaves in place what was merged before it. merge_keep and merge_all build
 * on this with a fixed strategy, and there a MergeError comes out as a Panic.
 */
#include "vorrik_utils/merge.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace sample {

struct Inner {
    std::optional<int> depth;
};
VORRIK_FIELDS(Inner, depth)

struct Section {
    std::optional<float> timestep;
    std::vector<std::string> sensors;
    Inner inner;
    std::unordered_map<std::string, int> materials;
};
// This order is also the merge order, so it decides which fields are already merged when a later
// one conflicts.
VORRIK_FIELDS(Section, timestep, sensors, inner, materials)

struct WithPlain {
    // The plain field sits between two optionals, so a conflict on it shows that `before` is
    // merged and `after` is not.
    std::optional<int> before;
    int type_ = 0;
    std::optional<int> after;
};
VORRIK_FIELDS(WithPlain, before, type_, after)

}  // namespace sample

namespace {

using vorrik_utils::Panic;
using namespace vorrik_utils::merge;

// A value outside the named strategies; the tests expect it to behave like NoConflict.
constexpr MergeStrategy kOther = static_cast<MergeStrategy>(7);

// Returns the text of a MergeError, or "no error" if f returns normally. Exceptions of other types
// pass through.
template <class F>
std::string merge_error(F&& f) {
    try {
        f();
    } catch (const MergeError& e) {
        return e.what();
    }
    return "no error";
}

TEST(Merge, OptionalTable) {
    const std::string conflict = "Conflict found during merge_no_conflict for Option";
    struct Case {
        std::optional<int> receiver, incoming;
        MergeStrategy strategy;
        std::optional<int> expected;
        std::string error;
    };
    // With at most one side set, the strategy makes no difference. With both set, NoConflict
    // throws even for 1 and 1, as being set is what counts, not being different.
    const Case cases[] = {
        {std::nullopt, std::nullopt, MergeStrategy::Keep, std::nullopt, ""},
        {std::nullopt, std::nullopt, MergeStrategy::Overwrite, std::nullopt, ""},
        {std::nullopt, std::nullopt, MergeStrategy::NoConflict, std::nullopt, ""},
        {1, std::nullopt, MergeStrategy::NoConflict, 1, ""},
        {std::nullopt, 2, MergeStrategy::NoConflict, 2, ""},
        {std::nullopt, 2, MergeStrategy::Keep, 2, ""},
        {1, 2, MergeStrategy::Keep, 1, ""},
        {1, 2, MergeStrategy::Overwrite, 2, ""},
        {1, 2, MergeStrategy::NoConflict, 1, conflict},
        {1, 1, MergeStrategy::NoConflict, 1, conflict},
        {1, 2, kOther, 1, conflict},
    };
    for (const Case& c : cases) {
        std::optional<int> receiver = c.receiver;
        const std::string error = merge_error([&] { merge(receiver, c.incoming, c.strategy); });
        // An empty error in the table means that nothing is thrown.
        EXPECT_EQ(error, c.error.empty() ? "no error" : c.error);
        // Checked after a conflict as well: the receiver must still hold its old value.
        EXPECT_EQ(receiver, c.expected);
    }
}

TEST(Merge, ListsAppendUnderEveryStrategy) {
    for (MergeStrategy s : {MergeStrategy::Keep, MergeStrategy::Overwrite, MergeStrategy::NoConflict}) {
        std::vector<int> receiver{1, 2};
        merge(receiver, std::vector<int>{2, 3}, s);
        // The 2 appears twice because lists are joined without removing duplicates.
        EXPECT_THAT(receiver, testing::ElementsAre(1, 2, 2, 3));
    }
    // unique_ptr cannot be copied, so this compiles only if the elements of an rvalue list are
    // moved.
    std::vector<std::unique_ptr<int>> owned;
    std::vector<std::unique_ptr<int>> more;
    more.push_back(std::make_unique<int>(4));
    merge(owned, std::move(more), MergeStrategy::NoConflict);
    ASSERT_EQ(owned.size(), 1u);
    EXPECT_EQ(*owned[0], 4);
}

TEST(Merge, NameKeyedMaps) {
    using Map = std::unordered_map<std::string, int>;
    // The strategy matters only for the shared key "a"; "b" stays and "c" is added either way.
    Map keep{{"a", 1}, {"b", 2}};
    merge(keep, Map{{"a", 10}, {"c", 3}}, MergeStrategy::Keep);
    EXPECT_EQ(keep, (Map{{"a", 1}, {"b", 2}, {"c", 3}}));

    Map over{{"a", 1}, {"b", 2}};
    merge(over, Map{{"a", 10}, {"c", 3}}, MergeStrategy::Overwrite);
    EXPECT_EQ(over, (Map{{"a", 10}, {"b", 2}, {"c", 3}}));

    // Ordered map: the incoming order is known, so the stop point is too.
    using Ordered = std::map<std::string, int>;
    Ordered receiver{{"b", 1}, {"d", 1}};
    const std::string error = merge_error(
        [&] { merge(receiver, Ordered{{"a", 2}, {"b", 2}, {"c", 2}, {"d", 2}}, MergeStrategy::NoConflict); });
    EXPECT_EQ(error, "Conflict key found during merge_no_conflict: b");
    // "a" was inserted before the conflict on "b" stopped the merge, so "c" is missing although
    // the receiver had no such key.
    EXPECT_EQ(receiver, (Ordered{{"a", 2}, {"b", 1}, {"d", 1}}));

    // An unordered map may visit either key first, so both messages are accepted. Both keys
    // conflict, so the receiver is unchanged in either case.
    Map shared{{"x", 1}, {"y", 1}};
    const std::string named =
        merge_error([&] { merge(shared, Map{{"x", 2}, {"y", 2}}, MergeStrategy::NoConflict); });
    EXPECT_THAT(named, testing::AnyOf("Conflict key found during merge_no_conflict: x",
                                      "Conflict key found during merge_no_conflict: y"));
    EXPECT_EQ(shared, (Map{{"x", 1}, {"y", 1}}));
}

TEST(Merge, RecordsFieldByField) {
    // Under Keep the unset timestep takes 0.5, the sensors are still joined, depth 1 and "m" win
    // over the incoming values, and "n" is added.
    sample::Section receiver{std::nullopt, {"s1"}, {1}, {{"m", 1}}};
    merge(receiver, sample::Section{0.5f, {"s2"}, {2}, {{"m", 2}, {"n", 3}}}, MergeStrategy::Keep);
    EXPECT_EQ(receiver.timestep, 0.5f);
    EXPECT_THAT(receiver.sensors, testing::ElementsAre("s1", "s2"));
    EXPECT_EQ(receiver.inner.depth, 1);
    EXPECT_EQ(receiver.materials, (std::unordered_map<std::string, int>{{"m", 1}, {"n", 3}}));

    // The conflict lies in the nested record, 1 against 2, after timestep and sensors have been
    // merged.
    sample::Section nested{std::nullopt, {}, {1}, {}};
    EXPECT_EQ(merge_error([&] { merge(nested, sample::Section{1.0f, {"s"}, {2}, {}}, MergeStrategy::NoConflict); }),
              "Conflict found during merge_no_conflict for Option");
    // Fields before the failing one are merged, the ones after are not.
    EXPECT_EQ(nested.timestep, 1.0f);
    EXPECT_THAT(nested.sensors, testing::ElementsAre("s"));
}

TEST(Merge, PlainFieldsOfRecords) {
    struct Case {
        MergeStrategy strategy;
        int type_;
        std::optional<int> after;
        std::string error;
    };
    // A plain field has no unset state, so each merge meets two values: Keep leaves 1, Overwrite
    // takes 2, and the other strategies throw. `after` becomes 5 only when nothing is thrown.
    const Case cases[] = {
        {MergeStrategy::Keep, 1, 5, "no error"},
        {MergeStrategy::Overwrite, 2, 5, "no error"},
        {MergeStrategy::NoConflict, 1, std::nullopt, "Conflict found during merge_no_conflict for field type_"},
        {kOther, 1, std::nullopt, "Conflict found during merge_no_conflict for field type_"},
    };
    for (const Case& c : cases) {
        sample::WithPlain receiver{std::nullopt, 1, std::nullopt};
        const std::string error = merge_error([&] { merge(receiver, sample::WithPlain{4, 2, 5}, c.strategy); });
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(receiver.before, 4);
        EXPECT_EQ(receiver.type_, c.type_);
        EXPECT_EQ(receiver.after, c.after);
    }
    // Equal plain values conflict too.
    sample::WithPlain same{std::nullopt, 1, std::nullopt};
    EXPECT_NE(merge_error([&] { merge(same, sample::WithPlain{std::nullopt, 1, std::nullopt}, MergeStrategy::NoConflict); }),
              "no error");
}

TEST(Merge, MergeKeepLetsTheReceiverWin) {
    sample::WithPlain element{std::nullopt, 3, 7};
    // Only the unset `before` takes the incoming value; 3 and 7 stay.
    merge_keep(element, sample::WithPlain{1, 9, 8});
    EXPECT_EQ(element.before, 1);
    EXPECT_EQ(element.type_, 3);
    EXPECT_EQ(element.after, 7);
}

TEST(Merge, MergeAllFoldsWithOverwrite) {
    // An empty list gives no value at all, not a default record.
    EXPECT_FALSE(merge_all(std::vector<sample::Section>{}).has_value());

    const std::vector<std::optional<int>> one{5};
    // The elements are optionals themselves, so the result is nested: the outer level tells
    // whether there was an element.
    EXPECT_EQ(merge_all(one), std::optional<std::optional<int>>(5));

    // Later elements win, but only where they are set: timestep goes from 1 through an unset value
    // to 2, and depth 4 is not erased by the unset one after it.
    std::vector<sample::Section> sections{
        {1.0f, {"a"}, {std::nullopt}, {}},
        {std::nullopt, {"b"}, {4}, {}},
        {2.0f, {"c"}, {std::nullopt}, {}},
    };
    // Passing an lvalue must copy, so the elements are still intact for the second call, which
    // moves them.
    const auto copied = merge_all(sections);
    EXPECT_THAT(sections[1].sensors, testing::ElementsAre("b"));
    const auto all = merge_all(std::move(sections));
    for (const auto& merged : {copied, all}) {
        ASSERT_TRUE(merged.has_value());
        EXPECT_EQ(merged->timestep, 2.0f);
        EXPECT_THAT(merged->sensors, testing::ElementsAre("a", "b", "c"));
        EXPECT_EQ(merged->inner.depth, 4);
    }
}

// A hand-written merge that breaks the contract surfaces as an internal error.
struct Broken {};

}  // namespace

// A specialisation cannot be declared inside the unnamed namespace, so that is closed before it
// and reopened after.
template <>
struct vorrik_utils::merge::Merge<Broken> {
    static void merge(Broken&, Broken&&, MergeStrategy) { throw MergeError("broken"); }
};

namespace {

TEST(Merge, FailureInsideKeepOrAllIsUnreachable) {
    Broken b;
    // The inner catch checks the text and rethrows, so that EXPECT_THROW can still see the Panic.
    EXPECT_THROW(
        {
            try {
                merge_keep(b, Broken{});
            } catch (const Panic& e) {
                EXPECT_STREQ(e.what(), "unreachable");
                throw;
            }
        },
        Panic);
    // Two elements, so that the fold has something to merge.
    EXPECT_THROW(merge_all(std::vector<Broken>(2)), Panic);
}

}  // namespace
