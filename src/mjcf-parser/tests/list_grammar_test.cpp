/*
 * Checks that list attributes split on tabs, line breaks and mixed runs of white space just as
 * they do on a single space. Each row is loaded twice, once with the separator under test and once
 * with plain spaces, and the resulting sections are compared. The expected values therefore come
 * from the loader itself, not from numbers written in the test.
 */
#include "support/load.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace mjcf {
namespace {

using testing::load;

// Whether two loads read the same section.
template <auto Section>
bool same(const Mujoco& a, const Mujoco& b) {
    // Section is a pointer to a member of Mujoco fixed at compile time, so each instance is an
    // ordinary function whose address fits in a Row.
    return a.*Section == b.*Section;
}

// Any run of XML white space separates the items of every list attribute.
TEST(ListGrammar, AnyRunOfWhiteSpaceSeparatesItemsInEveryRecord) {
    // The value is assembled between before and after: before ends with the opening quote, and
    // after begins with the closing one. The same pointer picks the section to compare, which must
    // be the one the row's attribute lives in.
    struct Row {
        std::string before;
        std::vector<std::string> items;
        std::string after;
        bool (*same)(const Mujoco&, const Mujoco&);
    };
    const std::string actuator = "<mujoco><actuator><general joint='j' ";
    const std::string sensor = "<mujoco><sensor>";
    const std::string lidar = "<mujoco><asset><lidar name='l' ";
    const std::string equality = "<mujoco><equality>";
    const std::string tendon = "<mujoco><tendon><fixed ";
    constexpr auto actuators = &same<&Mujoco::actuator>;
    constexpr auto sensors = &same<&Mujoco::sensor>;
    // The unary plus turns the lambda into a plain function pointer, the type a Row holds. It
    // compares just the lidar lists of the first asset section.
    constexpr auto assets = +[](const Mujoco& a, const Mujoco& b) { return a.asset.at(0).lidar == b.asset.at(0).lidar; };
    constexpr auto equalities = &same<&Mujoco::equality>;
    constexpr auto tendons = &same<&Mujoco::tendon>;
    const std::vector<Row> rows = {
        {actuator + "gear='", {"2", "0", "0", "0", "0", "0"}, "'/></actuator></mujoco>", actuators},
        {actuator + "ctrlrange='", {"-1", "1"}, "'/></actuator></mujoco>", actuators},
        {actuator + "forcerange='", {"-3", "3"}, "'/></actuator></mujoco>", actuators},
        {actuator + "dynprm='", {"1", "2", "3"}, "'/></actuator></mujoco>", actuators},
        {actuator + "gainprm='", {"4", "5"}, "'/></actuator></mujoco>", actuators},
        {actuator + "biasprm='", {"0", "-6", "-7"}, "'/></actuator></mujoco>", actuators},
        {actuator + "actrange='", {"0", "1"}, "'/></actuator></mujoco>", actuators},
        {"<mujoco><actuator><motor joint='j' gear='", {"3", "0"}, "'/></actuator></mujoco>", actuators},
        {sensor + "<jointpos joint='j' user='", {"1", "2", "3"}, "'/></sensor></mujoco>", sensors},
        {sensor + "<framepos objtype='body' objname='b' user='", {"4", "5"}, "'/></sensor></mujoco>", sensors},
        {sensor + "<contact body1='a' body2='b' data='", {"found", "force", "normal"}, "'/></sensor></mujoco>",
         sensors},
        {lidar + "hrange='", {"-1", "1"}, "'/></asset></mujoco>", assets},
        {lidar + "vrange='", {"-0.5", "0.5"}, "'/></asset></mujoco>", assets},
        {lidar + "pattern='rings' elevations='", {"0", "0.1", "0.2"}, "'/></asset></mujoco>", assets},
        {lidar + "hzrange='", {"1", "10"}, "'/></asset></mujoco>", assets},
        {equality + "<connect body1='a' anchor='", {"0", "0", "1"}, "'/></equality></mujoco>", equalities},
        {equality + "<connect body1='a' anchor='0 0 0' solref='", {"0.05", "0.5"}, "'/></equality></mujoco>",
         equalities},
        {equality + "<weld body1='a' solimp='", {"0.9", "0.95", "0.001"}, "'/></equality></mujoco>", equalities},
        {equality + "<weld body1='a' relpose='", {"0", "0", "1", "1", "0", "0", "0"}, "'/></equality></mujoco>",
         equalities},
        {equality + "<joint joint1='j' polycoef='", {"0", "1", "0", "0", "0"}, "'/></equality></mujoco>", equalities},
        {tendon + "range='", {"0", "1"}, "'/></tendon></mujoco>", tendons},
        {tendon + "solreflimit='", {"0.05", "0.5"}, "'/></tendon></mujoco>", tendons},
        {tendon + "solimplimit='", {"0.9", "0.95"}, "'/></tendon></mujoco>", tendons},
        {tendon + "solreffriction='", {"0.02", "1"}, "'/></tendon></mujoco>", tendons},
        {tendon + "solimpfriction='", {"0.8", "0.9"}, "'/></tendon></mujoco>", tendons},
        {tendon + "springlength='", {"0.1", "0.2"}, "'/></tendon></mujoco>", tendons},
        {tendon + "rgba='", {"1", "0", "0", "1"}, "'/></tendon></mujoco>", tendons},
    };
    // Line breaks outside the value keep the element's line the same in both texts.
    auto document = [](const Row& row, const std::string& separator, const std::string& edge, std::size_t breaks) {
        // The edge text goes on both ends of the value, so leading and trailing white space is
        // tested along with the separators.
        std::string text = row.before + edge;
        for (std::size_t i = 0; i < row.items.size(); ++i) text += (i == 0 ? "" : separator) + row.items[i];
        // The closing quote is written here and cut from after with substr(1), which lets the
        // extra line breaks fall between the quote and the end of the tag, where XML allows white
        // space.
        return text + edge + "'" + std::string(breaks, '\n') + row.after.substr(1);
    };
    for (const Row& row : rows) {
        for (const std::string separator : {"\t", "\n", "\r\n", " \t\n ", "\t\t"}) {
            const std::string text = document(row, separator, separator, 0);
            // The rows themselves contain no line breaks, so each one counted comes from the
            // separator or the edges. For -1 and 1 split by a line break there are three: before,
            // between and after. The reference then holds '-1 1' followed by three line breaks. A
            // "\r\n" pair counts once.
            const std::size_t breaks = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
            const Mujoco expected = load(document(row, " ", "", breaks));
            // Catching the error here reports the refused text and lets the remaining separators
            // and rows still run.
            try {
                EXPECT_TRUE(row.same(load(text), expected)) << text;
            } catch (const ParseError& error) {
                ADD_FAILURE() << text << ": " << error.what();
            }
        }
    }
}

}  // namespace
}  // namespace mjcf
