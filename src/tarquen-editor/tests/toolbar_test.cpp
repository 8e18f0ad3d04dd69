/*
 * Registers small recording items with the viewport toolbar, draws the strip in a headless frame
 * and checks which items were asked, which were drawn and where. The items have no state of their
 * own: they append to two file-level lists that the fixture clears before each strip. Other tests
 * cover the camera handed to the items and the refusal of a second item with the same id.
 */
#include "test_support/editor/headless_gui.hpp"

#include <tarquen_editor/stop.hpp>
#include <tarquen_editor/viewport.hpp>
#include <tarquen_editor/viewport_toolbar.hpp>

#include <render_platform/app/app.hpp>

#include <test_support/panic.hpp>

#include <gtest/gtest.h>

#include <imgui.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace tarquen_editor::viewport {
namespace {

namespace rp = render_platform::app;

/// Any component: an entity spawned with one.
struct Marker {};

/// Where each drawn item's cell was, and what camera the items were offered.
struct Drawn {
    std::string id;
    ImVec2 min;
    ImVec2 size;
};
// Shared by all items, whose methods are const. The lists outlive a test, so their contents count
// only after draw_strip has cleared them.
std::vector<Drawn> drawn;
std::vector<std::optional<rp::Entity>> offered;

// Takes the answers from constants of the derived type. Self is still incomplete when this base is
// instantiated, so the constants can be used inside the method bodies but not in the declarations.
template <class Self>
struct RecordingItem : ViewportToolbarItem {
    bool applies(rp::Entity, std::optional<rp::Entity> camera, const rp::World&) const override {
        // Recorded before the answer, so items that decline also show up in offered.
        offered.push_back(camera);
        return Self::kApplies;
    }
    float width() const override { return Self::kWidth; }
    void draw(view::ViewId, rp::Entity, rp::World&) const override {
        // Reads the current ImGui window, which during this call is the item's own cell and not
        // the whole strip.
        drawn.push_back(Drawn{std::string(id()), ImGui::GetWindowPos(), ImGui::GetWindowSize()});
    }
};

struct Hidden : RecordingItem<Hidden> {
    static constexpr bool kApplies = false;
    static constexpr float kWidth = 100.0f;
    std::string_view id() const override { return "camera.select"; }
};
struct Narrow : RecordingItem<Narrow> {
    static constexpr bool kApplies = true;
    static constexpr float kWidth = 10.0f;
    std::string_view id() const override { return "display.mode"; }
};
struct Wide : RecordingItem<Wide> {
    static constexpr bool kApplies = true;
    static constexpr float kWidth = 280.0f;
    std::string_view id() const override { return "image.scale"; }
};
struct Unsized : RecordingItem<Unsized> {
    static constexpr bool kApplies = true;
    // Not a usable width: NaN compares false with everything, so a careless minimum could let it
    // through. The cell is expected to get the 32 minimum.
    static constexpr float kWidth = std::numeric_limits<float>::quiet_NaN();
    std::string_view id() const override { return "window.scale"; }
};
// Has the id of Wide but another width, so the two can be told apart after a clash.
struct OtherImageScale : RecordingItem<OtherImageScale> {
    static constexpr bool kApplies = true;
    static constexpr float kWidth = 50.0f;
    std::string_view id() const override { return "image.scale"; }
};

class Toolbar : public ::testing::Test {
protected:
    void draw_strip(rp::Entity viewport) {
        drawn.clear();
        offered.clear();
        gui.frame([&] {
            // Taken before the strip moves the cursor, as the origin for the expected cell
            // positions.
            row_start = ImGui::GetCursorScreenPos();
            // Hands the callback the registry and the world side by side, because drawing reads
            // one while the items may change the other.
            app.world().resource_scope<ViewportToolbarRegistry>(
                [&](rp::World& world, rp::Mut<ViewportToolbarRegistry> registry) {
                    registry.read().draw(view::ViewId(7), viewport, world);
                });
        });
    }

    testing::HeadlessGui gui;
    rp::App app;
    ImVec2 row_start;
};

TEST_F(Toolbar, CellsAreAtLeast32PointsAndOnlyDrawnItemsAreSpacedApart) {
    // Registered first on purpose: as it is not drawn, the next item must start at the row's
    // origin with no gap in front.
    register_viewport_toolbar_item<Hidden>(app);
    register_viewport_toolbar_item<Narrow>(app);
    register_viewport_toolbar_item<Wide>(app);
    register_viewport_toolbar_item<Unsized>(app);
    const rp::Entity viewport = app.world().spawn(ViewportCameraBinding{Unbound{}});
    draw_strip(viewport);

    ASSERT_EQ(drawn.size(), 3U);
    EXPECT_EQ(drawn[0].id, "display.mode");
    EXPECT_EQ(drawn[0].min.x, row_start.x) << "the first drawn item starts without the gap";
    const float spacing = ImGui::GetStyle().ItemSpacing.x + ViewportToolbarRegistry::kItemGap;
    // Width 10 is raised to 32, 280 is kept and NaN becomes 32. The second cell so starts at 32 +
    // spacing and the third at 312 + 2 * spacing from the origin.
    const float widths[] = {32.0f, 280.0f, 32.0f};
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        EXPECT_EQ(drawn[i].size.x, widths[i]) << drawn[i].id;
        EXPECT_EQ(drawn[i].size.y, 32.0f) << drawn[i].id;
        EXPECT_EQ(drawn[i].min.y, row_start.y) << drawn[i].id;
        if (i > 0) {
            EXPECT_EQ(drawn[i].min.x, drawn[i - 1].min.x + widths[i - 1] + spacing) << drawn[i].id;
        }
    }
}

TEST_F(Toolbar, NothingIsDrawnWhenNoItemApplies) {
    register_viewport_toolbar_item<Hidden>(app);
    draw_strip(app.world().spawn(Marker{}));
    EXPECT_TRUE(drawn.empty());
    // The item was still asked once, although the viewport entity has no camera binding.
    EXPECT_EQ(offered.size(), 1U);
}

TEST_F(Toolbar, ItemsAreOfferedTheBoundCameraOnlyOnceItIsResolved) {
    register_viewport_toolbar_item<Narrow>(app);
    const rp::Entity camera = app.world().spawn(Marker{});
    const ViewportCameraBinding bindings[] = {{Free{std::nullopt}}, {Free{camera}}, {Direct{camera}}, {Unbound{}}};
    for (const ViewportCameraBinding& binding : bindings) {
        const rp::Entity viewport = app.world().spawn(binding);
        draw_strip(viewport);
        ASSERT_EQ(offered.size(), 1U);
        // Compared with the binding's own answer, so this checks that the toolbar passes it on,
        // not how a binding resolves.
        EXPECT_EQ(offered[0], binding.resolved());
    }
    // The binding names a camera that is still alive; only the viewport goes, so the missing
    // camera must come from the dead viewport.
    const rp::Entity gone = app.world().spawn(ViewportCameraBinding{Direct{camera}});
    app.world().despawn(gone);
    draw_strip(gone);
    EXPECT_EQ(offered.at(0), std::nullopt) << "a despawned viewport offers no camera";
}

TEST_F(Toolbar, ADuplicateIdStopsAndTheFirstItemStays) {
    register_viewport_toolbar_item<Wide>(app);
    // The fallback text differs from the expected message, so a registration that goes through
    // fails the comparison.
    EXPECT_EQ(test_support::caught_message<EditorStop>([&] { register_viewport_toolbar_item<OtherImageScale>(app); },
                                                       "<no stop>"),
              "failed to register Viewport toolbar item: Viewport toolbar item `image.scale` is registered");
    const auto& items = app.world().resource<ViewportToolbarRegistry>().items;
    ASSERT_EQ(items.size(), 1U);
    // 280 is the width of Wide; the later item would report 50.
    EXPECT_EQ(items[0]->width(), 280.0f);
}

}  // namespace
}  // namespace tarquen_editor::viewport
