/*
 * Checks the arithmetic that turns a node's lengths and offsets into a pixel box, using tables of
 * cases on a 400 by 300 view.
 */
#include <zirivirid/widget/ui_layout.hpp>

#include <gtest/gtest.h>

#include <string>

namespace zirivirid::widget {
namespace {

using Unit = UiVal::Unit;

UiVal px(float v) { return {Unit::Px, v}; }
UiVal pct(float v) { return {Unit::Percent, v}; }

TEST(UiLayout, LengthsResolveAgainstTheirAxisAndTheView) {
    const Eigen::Vector2f view(400, 300);
    struct Case {
        UiVal value;
        float along;
        float pixels;
    };
    // Percent follows the length passed in, while the view units ignore it: 10 Vw is 40 even along
    // 300. Auto gives 0 whatever its number.
    const Case cases[] = {
        {{Unit::Auto, 7}, 400, 0},  {px(7), 400, 7},          {pct(25), 400, 100},        {pct(25), 300, 75},
        {{Unit::Vw, 10}, 300, 40},  {{Unit::Vh, 10}, 400, 30}, {{Unit::VMin, 50}, 400, 150}, {{Unit::VMax, 50}, 300, 200},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(resolve_length(c.value, c.along, view), c.pixels) << static_cast<int>(c.value.unit) << " " << c.along;
    }
}

TEST(UiLayout, NodesArePlacedByTheirOffsetsAndSizes) {
    const Eigen::Vector2f view(400, 300);
    const Eigen::Vector2f content(30, 12);
    struct Case {
        std::string name;
        UiNode node;
        UiBox box;
    };
    // Offsets come as left, right, top, bottom, then width and height. From the right, x = 400 -
    // 10 - 100 = 290. A border widens only content-sized nodes: 30 + 2 * 5 = 40, whereas the 25
    // percent row stays 100 wide.
    const Case cases[] = {
        {"left top width height", {{px(10), {}, px(20), {}, px(100), px(50)}, {}}, {{10, 20}, {100, 50}}},
        {"right bottom", {{{}, px(10), {}, px(20), px(100), px(50)}, {}}, {{290, 230}, {100, 50}}},
        {"start wins over end", {{px(10), px(99), px(20), px(99), px(100), px(50)}, {}}, {{10, 20}, {100, 50}}},
        {"between both offsets", {{px(10), px(30), pct(10), pct(20), {}, {}}, {}}, {{10, 30}, {360, 210}}},
        {"content size", {{px(20), {}, {}, px(20), {}, {}}, {}}, {{20, 268}, {30, 12}}},
        {"content plus border", {{px(20), {}, {}, px(20), {}, {}}, px(5)}, {{20, 258}, {40, 22}}},
        {"percent of the view", {{pct(50), {}, pct(50), {}, pct(25), pct(25)}, px(5)}, {{200, 150}, {100, 75}}},
        {"nothing set", {{}, {}}, {{0, 0}, {30, 12}}},
    };
    for (const Case& c : cases) EXPECT_EQ(layout_node(c.node, view, content), c.box) << c.name;
}

}  // namespace
}  // namespace zirivirid::widget
