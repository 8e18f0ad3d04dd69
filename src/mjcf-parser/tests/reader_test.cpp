/*
 * Tests the table-driven reader apart from the real MJCF types, using small records made for the
 * purpose. Each record has an `mjcf_table` overload that ties members to names, where `@` marks an
 * attribute, a bare name a child element and `$value` the children left over. The helpers wrap one
 * attribute or a whole document, read it as `Root` and hand back either the model with its ignored
 * content or the error text. The tests cover value grammars, the wording of refusals, repeated and
 * missing fields, and the location attached to a message. That location is state shared across the
 * whole read: it is the last `__info` seen, so the order of elements affects it.
 */
#include "mjcf/de_wrap/de.hpp"
#include "support/read.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace reader_test {

// The keyword list for this type further down holds just words, so the order of the enumerators
// has to match it.
enum class Shape : std::uint8_t { Sphere, Box, Capsule };

// Every value kind, each optional, with a source location.
struct Item {
    std::optional<std::uint8_t> active;
    std::optional<std::uint32_t> count;
    std::optional<std::uint64_t> iterations;
    std::optional<double> timestep;
    std::optional<float> margin;
    std::optional<bool> flag;
    std::optional<std::string> dir;
    std::optional<Shape> shape;
    std::optional<std::array<float, 3>> pos;
    // Not optional: when the attribute is absent, these defaults remain. When it is present, four
    // numbers are required.
    std::array<float, 4> rgba{0.5f, 0.5f, 0.5f, 1.0f};
    // The optional around the vector keeps an absent attribute apart from an empty one:
    // `solref=''` gives an empty vector, no attribute gives no value.
    std::optional<std::vector<float>> solref;
    // Receives the `__info` label. Having this entry in its table is what makes a record update
    // the current location.
    std::string info;
};

// The pointer parameter has no name because its type alone selects the overload; no object is
// needed. A member without an entry here would never be filled, and its attribute would be listed
// as ignored.
constexpr auto mjcf_table(const Item*) noexcept {
    using mjcf::de_wrap::table;
    return table<Item>("Item", MJCF_FIELD(Item, active, "@active"), MJCF_FIELD(Item, count, "@count"),
                       MJCF_FIELD(Item, iterations, "@iterations"), MJCF_FIELD(Item, timestep, "@timestep"),
                       MJCF_FIELD(Item, margin, "@margin"), MJCF_FIELD(Item, flag, "@flag"),
                       MJCF_FIELD(Item, dir, "@dir"), MJCF_FIELD(Item, shape, "@shape"), MJCF_FIELD(Item, pos, "@pos"),
                       MJCF_FIELD(Item, rgba, "@rgba"), MJCF_FIELD(Item, solref, "@solref"),
                       MJCF_FIELD(Item, info, "@__info"));
}

// No source location of its own.
struct Plain {
    std::optional<float> size;
};

// Without an `@__info` entry, a failure in this record is reported at the location of whichever
// element was captured before it.
constexpr auto mjcf_table(const Plain*) noexcept {
    return mjcf::de_wrap::table<Plain>("Plain", MJCF_FIELD(Plain, size, "@size"));
}

// Brings together the ways a field may occur: `item` any number of times, `plain` and `single` at
// most once, and `need` exactly once.
struct Holder {
    std::vector<Item> item;
    std::optional<Plain> plain;
    std::optional<Item> single;
    // The zero is merely an initial value. The table marks the field as required, so a holder
    // without `need` is refused and does not fall back to 0.
    std::uint32_t need = 0;
    std::string info;
};

constexpr auto mjcf_table(const Holder*) noexcept {
    using mjcf::de_wrap::table;
    // `MJCF_REQUIRED_FIELD` turns an absent attribute into ``missing field `@need` ``; entries
    // made with `MJCF_FIELD` may be left out.
    return table<Holder>("Holder", MJCF_FIELD(Holder, item, "item"), MJCF_FIELD(Holder, plain, "plain"),
                         MJCF_FIELD(Holder, single, "single"), MJCF_REQUIRED_FIELD(Holder, need, "@need"),
                         MJCF_FIELD(Holder, info, "@__info"));
}

using Node = std::variant<Item, Plain>;

// Every child that no named field takes is a node, chosen by its tag.
struct Tree {
    std::optional<std::string> name;
    std::vector<Node> nodes;
    std::string info;
};

constexpr auto mjcf_table(const Tree*) noexcept {
    // `$value` changes how unknown content is treated: a tag that is not among the node names is
    // an error in this record, where the others list it as ignored.
    return mjcf::de_wrap::table<Tree>("Tree", MJCF_FIELD(Tree, name, "@name"), MJCF_FIELD(Tree, nodes, "$value"),
                                      MJCF_FIELD(Tree, info, "@__info"));
}

// Has no `info` member, so it captures no location and its own attributes are reported without
// one.
struct Root {
    std::optional<std::string> model;
    std::vector<Item> item;
    std::vector<Holder> holder;
    std::vector<Tree> tree;
};

constexpr auto mjcf_table(const Root*) noexcept {
    return mjcf::de_wrap::table<Root>("Root", MJCF_FIELD(Root, model, "@model"), MJCF_FIELD(Root, item, "item"),
                                      MJCF_FIELD(Root, holder, "holder"), MJCF_FIELD(Root, tree, "tree"));
}

}  // namespace reader_test

// Stands at global scope, between two parts of `reader_test`, because a template may be
// specialised just from a namespace that encloses it. It also has to come before the first read
// that uses it.
template <>
struct mjcf::de_wrap::Keywords<reader_test::Shape> {
    // Matched by position with the enumerators of `Shape`: `capsule` is third and gives
    // `Shape::Capsule`. The order here is also the order in which error messages list the words.
    static constexpr std::array<std::string_view, 3> words{"sphere", "box", "capsule"};
};

template <>
struct mjcf::de_wrap::Choices<reader_test::Node> {
    // Matched by position with the alternatives of `Node`: `item` selects `Item` and `plain`
    // selects `Plain`.
    static constexpr std::array<std::string_view, 2> names{"item", "plain"};
};

namespace reader_test {
namespace {

using mjcf::testing::failure_of;
using mjcf::testing::success_of;

// The ending shared by failures in documents written on one line. It starts with a space because
// it is appended directly to the message.
constexpr const char* kAt1 = " at line: 1 in: /m/robot.xml";

// The text is put into the tag as it is, so callers write name, quotes and value themselves and
// may pass several attributes.
std::string item_failure(const std::string& attribute) {
    return failure_of<Root>("<mujoco><item " + attribute + "/></mujoco>");
}

// If no item was read, a default `Item` is returned, so the caller's comparison fails in the
// normal way; `front()` on an empty vector would be undefined.
Item item_of(const std::string& attribute) {
    auto read = success_of<Root>("<mujoco><item " + attribute + "/></mujoco>");
    return read.model.item.empty() ? Item{} : read.model.item.front();
}

TEST(Reader, ScalarsReadByTheirGrammar) {
    // Numbers and booleans are trimmed before reading, and a plus sign and leading zeros are
    // accepted. Strings and keywords are taken as they are, as the `dir` line below and the `
    // sphere` refusal in the next test show.
    EXPECT_EQ(item_of("active=' 7 '").active, 7);
    EXPECT_EQ(item_of("active='+7'").active, 7);
    EXPECT_EQ(item_of("active='007'").active, 7);
    EXPECT_EQ(item_of("count='4294967295'").count, 4294967295u);
    EXPECT_EQ(item_of("iterations='18446744073709551615'").iterations, std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(item_of("timestep='\n0.002\t'").timestep, 0.002);
    // Floating-point values out of range are not refused: too large becomes infinity, and `1e-50`,
    // far below the smallest `float`, becomes zero. Integers are stricter, and `256` for an 8-bit
    // field is an error.
    EXPECT_EQ(item_of("timestep='1e400'").timestep, std::numeric_limits<double>::infinity());
    EXPECT_EQ(item_of("margin='1e-50'").margin, 0.0f);
    EXPECT_EQ(item_of("flag=' true '").flag, true);
    EXPECT_EQ(item_of("flag='0'").flag, false);
    EXPECT_EQ(item_of("flag='&#49;'").flag, true);  // references are expanded before the words are compared
    EXPECT_EQ(item_of("dir=' a&amp;b '").dir, " a&b ");
    EXPECT_EQ(item_of("dir=''").dir, "");
    EXPECT_EQ(item_of("shape='capsule'").shape, Shape::Capsule);
    EXPECT_FALSE(item_of("").active);
}

TEST(Reader, RefusalsQuoteTheTextAsReceived) {
    // `&#49;` is refused for a number although it is accepted for a boolean: numbers are read from
    // the text as written, while the message shows the expanded `1`. Quotes, backslashes and tabs
    // in the quoted text are escaped. `-0` fails because an unsigned field takes no minus sign,
    // whatever the value.
    const struct {
        const char* attribute;
        const char* message;
    } cases[] = {
        {"active='256'", "item@active: invalid type: string \"256\", expected u8"},
        {"active='-0'", "item@active: invalid type: string \"-0\", expected u8"},
        {"active='1.0'", "item@active: invalid type: string \"1.0\", expected u8"},
        {"active='0x1'", "item@active: invalid type: string \"0x1\", expected u8"},
        {"active='1e2'", "item@active: invalid type: string \"1e2\", expected u8"},
        {"active=''", "item@active: invalid type: string \"\", expected u8"},
        {"active='&#49;'", "item@active: invalid type: string \"1\", expected u8"},
        {"count='4294967296'", "item@count: invalid type: string \"4294967296\", expected u32"},
        {"timestep='0,002'", "item@timestep: invalid type: string \"0,002\", expected f64"},
        {"timestep='nan(1)'", "item@timestep: invalid type: string \"nan(1)\", expected f64"},
        {"margin='a\"b\\c\tz'", "item@margin: invalid type: string \"a\\\"b\\\\c\\tz\", expected f32"},
        {"flag=' True '", "item@flag: invalid type: string \" True \", expected a boolean"},
        {"flag=''", "item@flag: invalid type: string \"\", expected a boolean"},
        {"shape='Sphere'", "item@shape: unknown variant `Sphere`, expected one of `sphere`, `box`, `capsule`"},
        {"shape=' sphere'", "item@shape: unknown variant ` sphere`, expected one of `sphere`, `box`, `capsule`"},
        {"shape=''", "item@shape: unknown variant ``, expected one of `sphere`, `box`, `capsule`"},
        {"dir='&foo;'", "item@dir: unknown entity reference `&foo;`"},
    };
    for (const auto& c : cases) {
        if (std::string_view(c.attribute) == "dir='&foo;'") {
            // The pre-pass refuses it first; the reader refuses it on its own.
            auto result = mjcf::de_wrap::read_document<Root>(
                "<mujoco><item __info='at line: 1 in: /m/robot.xml' dir='&foo;'/></mujoco>");
            // The pre-pass is skipped here, so the document carries a hand-written `__info` to
            // give the message the same ending as the others. `std::get` throws if the read
            // succeeded, which fails the test.
            EXPECT_EQ(std::get<mjcf::de_wrap::Error>(result).text(), std::string(c.message) + kAt1);
            continue;
        }
        EXPECT_EQ(item_failure(c.attribute), std::string(c.message) + kAt1) << c.attribute;
    }
}

TEST(Reader, NumberListsSplitAtRunsOfWhiteSpace) {
    EXPECT_EQ(item_of("pos='0 0 -9.81'").pos, (std::array<float, 3>{0, 0, -9.81f}));
    EXPECT_EQ(item_of("pos='  0   0 -9.81  '").pos, (std::array<float, 3>{0, 0, -9.81f}));
    // Written over several lines, or with tabs, as people and tools write them.
    EXPECT_EQ(item_of("pos='0\n  0\t-9.81\r\n'").pos, (std::array<float, 3>{0, 0, -9.81f}));
    EXPECT_EQ(item_of("rgba='1 2 3 4'").rgba, (std::array<float, 4>{1, 2, 3, 4}));
    EXPECT_EQ(item_of("").rgba, (std::array<float, 4>{0.5f, 0.5f, 0.5f, 1.0f}));
    EXPECT_EQ(item_of("solref='0.02 1'").solref, (std::vector<float>{0.02f, 1}));
    // An empty attribute is a valid list of no numbers for a vector. A fixed array refuses it with
    // length 0.
    EXPECT_EQ(item_of("solref=''").solref, std::vector<float>{});
    EXPECT_FALSE(item_of("").solref);

    // Elements are read from left to right, so the first problem met decides the message. In `1 x
    // 3 4` the `x` fails before the surplus is noticed, while in `1 2 3 x` the fourth element is
    // surplus and is never read as a number. Splitting comes before references are expanded, so
    // `1&#32;2` is a single element with the text `1 2`.
    const struct {
        const char* attribute;
        const char* message;
    } cases[] = {
        {"pos='1 2'", "item@pos: invalid length 2, expected an array of length 3"},
        {"pos=''", "item@pos: invalid length 0, expected an array of length 3"},
        {"pos='  '", "item@pos: invalid length 0, expected an array of length 3"},
        {"pos='1 2 3 4'", "item@pos: expected array length 3, but found more elements"},
        {"pos='1 2 3 x'", "item@pos: expected array length 3, but found more elements"},
        {"pos='1,2,3'", "item@pos: invalid type: string \"1,2,3\", expected f32"},
        {"pos='1 x 3 4'", "item@pos: invalid type: string \"x\", expected f32"},
        {"pos='1&#32;2 3'", "item@pos: invalid type: string \"1 2\", expected f32"},
        {"rgba='1 2 3'", "item@rgba: invalid length 3, expected an array of length 4"},
        {"rgba='1 2 3 4 5'", "item@rgba: expected array length 4, but found more elements"},
        {"solref='1 b'", "item@solref: invalid type: string \"b\", expected f32"},
    };
    for (const auto& c : cases) EXPECT_EQ(item_failure(c.attribute), std::string(c.message) + kAt1) << c.attribute;
}

TEST(Reader, FirstFailureWinsWithTheInnermostPath) {
    // Two failures: the first attribute in document order is reported.
    EXPECT_EQ(item_failure("shape='x' pos='1'"),
              std::string("item@shape: unknown variant `x`, expected one of `sphere`, `box`, `capsule`") + kAt1);
    // A failure inside a list of records names the innermost element.
    EXPECT_EQ(failure_of<Root>("<mujoco>\n<holder need='1'>\n<item/>\n<item pos='1'/>\n</holder>\n</mujoco>"),
              "item@pos: invalid length 1, expected an array of length 3 at line: 4 in: /m/robot.xml");
    // An attribute of the root carries no location: the root captures none.
    auto model = mjcf::de_wrap::read_document<Root>("<mujoco model='&bad;'/>");
    // The root's tag is not part of a path, so the message starts with `@model`.
    EXPECT_EQ(std::get<mjcf::de_wrap::Error>(model).text(), "@model: unknown entity reference `&bad;`");
}

TEST(Reader, RecordsRefuseRepeatsAndMissingFields) {
    // A required field can be missed just once the whole record has been seen, so the message
    // names the record and not the attribute's place.
    EXPECT_EQ(failure_of<Root>("<mujoco>\n<holder/></mujoco>"),
              "holder: missing field `@need` at line: 2 in: /m/robot.xml");
    EXPECT_EQ(failure_of<Root>("<mujoco><holder need='1'><single/>\n<single/></holder></mujoco>"),
              "holder: duplicate field `single` at line: 1 in: /m/robot.xml");
    EXPECT_EQ(failure_of<Root>("<mujoco><holder need='x'/></mujoco>"),
              "holder@need: invalid type: string \"x\", expected u32 at line: 1 in: /m/robot.xml");
}

TEST(Reader, AListTakesEveryChildOfItsTagAtTheFirst) {
    auto read = success_of<Root>(
        "<mujoco>\n<holder need='1'>\n<item count='1'/>\n<plain size='2'/>\n<item count='3'/>\n</holder>\n</mujoco>");
    ASSERT_EQ(read.model.holder.size(), 1u);
    const Holder& holder = read.model.holder[0];
    // The `plain` between the two items neither ends the list nor splits it, and document order is
    // kept: counts 1 and 3.
    ASSERT_EQ(holder.item.size(), 2u);
    EXPECT_EQ(holder.item[0].count, 1u);
    EXPECT_EQ(holder.item[1].count, 3u);
    EXPECT_EQ(holder.item[1].info, "at line: 5 in: /m/robot.xml");
    EXPECT_EQ(holder.plain->size, 2.0f);
    EXPECT_TRUE(read.ignored.empty());
}

TEST(Reader, NilChildIsAbsentAndStillCounts) {
    // The prefix has to be declared for the document to be well formed. The declaration is an
    // unknown attribute of the root, so it appears in the ignored list below.
    const char* nil = "xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance'";
    auto read = success_of<Root>(std::string("<mujoco ") + nil +
                                 "><holder need='1'><single xsi:nil='true' count='x'><bad/></single></holder></mujoco>");
    // `count='x'` would be an error and `<bad/>` an ignored entry if the element were read, so
    // their absence shows that it is skipped whole.
    EXPECT_FALSE(read.model.holder.at(0).single);
    // Nothing inside the nil child is read or listed.
    ASSERT_EQ(read.ignored.size(), 1u);
    EXPECT_EQ(read.ignored[0].text(), "@xmlns:xsi");
    // An empty element without the nil mark is present, holding a default record.
    EXPECT_TRUE(success_of<Root>("<mujoco><holder need='1'><single/></holder></mujoco>").model.holder.at(0).single);
    // A nil child leaves the field empty yet uses up its one occurrence, so a second `single` is a
    // duplicate. `1` marks nil just as `true` does.
    EXPECT_EQ(failure_of<Root>(std::string("<mujoco ") + nil +
                               "><holder need='1'><single xsi:nil='1'/><single/></holder></mujoco>"),
              "holder: duplicate field `single` at line: 1 in: /m/robot.xml");
}

TEST(Reader, LocationIsTheLastCapturedAndNeverRestored) {
    // `plain` captures no location: its failure carries the line of the
    // element read before it.
    EXPECT_EQ(failure_of<Root>("<mujoco>\n<holder need='1'>\n<item/>\n\n<plain size='x'/></holder></mujoco>"),
              "plain@size: invalid type: string \"x\", expected f32 at line: 3 in: /m/robot.xml");
    // Nothing captured before the first section.
    auto read = mjcf::de_wrap::read_document<Root>("<mujoco><item pos='1'/></mujoco>");
    EXPECT_EQ(std::get<mjcf::de_wrap::Error>(read).text(),
              "item@pos: invalid length 1, expected an array of length 3");
    // A skipped element still moves the location to what it contains.
    EXPECT_EQ(failure_of<Root>("<mujoco>\n<foo>\n<bar/>\n</foo>\n<holder need='1'><plain size='x'/></holder></mujoco>"),
              "plain@size: invalid type: string \"x\", expected f32 at line: 5 in: /m/robot.xml");
}

TEST(Reader, UnknownContentIsRecordedInOrder) {
    auto read = success_of<Root>(
        "<mujoco foo='1'>\n<item bar='2' count='1'/>\n<foo a='1'>\n<bar/>\n</foo>\n text \n</mujoco>");
    // Comparing the complete list as text checks content, locations and order at once.
    std::vector<std::string> texts;
    for (const auto& entry : read.ignored) texts.push_back(entry.text());
    // The inner element is recorded before the outer one, which carries the
    // location of the last element inside it; attributes of ignored
    // elements are not listed.
    EXPECT_EQ(texts, (std::vector<std::string>{
                         "@foo",
                         "item@bar at line: 2 in: /m/robot.xml",
                         "bar at line: 4 in: /m/robot.xml",
                         "foo at line: 4 in: /m/robot.xml",
                         "$text at line: 4 in: /m/robot.xml",
                     }));
}

TEST(Reader, ContentChildrenAreChosenByTag) {
    auto read = success_of<Root>("<mujoco><tree name='t'>\n<item count='1'/><plain size='2'/><item count='3'/></tree></mujoco>");
    const auto& nodes = read.model.tree.at(0).nodes;
    // The nodes share one list, so the order across both kinds is kept; two separate lists would
    // lose it.
    ASSERT_EQ(nodes.size(), 3u);
    EXPECT_EQ(std::get<Item>(nodes[0]).count, 1u);
    EXPECT_EQ(std::get<Plain>(nodes[1]).size, 2.0f);
    EXPECT_EQ(std::get<Item>(nodes[2]).info, "at line: 2 in: /m/robot.xml");
    EXPECT_EQ(failure_of<Root>("<mujoco><tree><item/>\n<foo/></tree></mujoco>"),
              "$value: unknown variant `foo`, expected `item` or `plain` at line: 1 in: /m/robot.xml");
    // Text counts as a child named `$text` and is refused here. White space alone is not: the
    // first document in this test has a line break between tags and reads without error.
    EXPECT_EQ(failure_of<Root>("<mujoco><tree><item/> text </tree></mujoco>"),
              "$value: unknown variant `$text`, expected `item` or `plain` at line: 1 in: /m/robot.xml");
    // Once a node has been chosen, a failure inside it is named after its own tag, `item`, and no
    // longer after `$value`.
    EXPECT_EQ(failure_of<Root>("<mujoco><tree><item/>\n<item pos='1'/></tree></mujoco>"),
              "item@pos: invalid length 1, expected an array of length 3 at line: 2 in: /m/robot.xml");
    EXPECT_EQ(failure_of<Root>("<mujoco><tree>\n<plain size='x'/></tree></mujoco>"),
              "plain@size: invalid type: string \"x\", expected f32 at line: 1 in: /m/robot.xml");
}

}  // namespace
}  // namespace reader_test
