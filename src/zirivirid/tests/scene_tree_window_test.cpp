// The scene tree and the selection inspector in the editor's real window on
// the test's own X server: XTest clicks on tree rows select links, their
// meshes turn to the highlight's green in the 3-D image, and the inspector
// lists what is selected.

#include "test_support/simulator/shell_fixture.hpp"

#include <zirivirid/ui/scene_tree.hpp>
#include <zirivirid/ui/selection.hpp>
#include <zirivirid/ui/selection_info.hpp>

#include <tarquen_editor/layout.hpp>

#include <test_support/environment_variable.hpp>
#include <test_support/scratch_directory.hpp>
#include <test_support/x11/x11_session.hpp>
#include <test_support/x11/xvfb.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string_view>
#include <vector>

namespace zirivirid::testing {
namespace {

namespace rp = render_platform::app;
namespace rr = render_platform::render;
namespace scene = rararerud_hl::testing;
using ui::selection::LinkItem;
using ui::selection::SceneTreeItem;
using ui::selection::SelectionItem;
using ui::selection::SelectionState;

constexpr std::uint32_t kWidth = 400;
// Tall: the tree's rows sit below the viewport.
constexpr std::uint32_t kHeight = 640;

/// A grey base with two boxes on links "left" and "right", 0.8 m either side.
rararerud_core::model::Model two_boxes() {
    const auto box = [](const char* name, float x) {
        return scene::massive(scene::at(scene::with_geom(scene::link(name), scene::geom(tarquen_scene_descriptor::multibody::geom::ShapeType::Box, {0.3f, 0.3f, 0.3f})), {x, 0, 0}),
                              1.0f, Eigen::Vector3f::Constant(0.01f));
    };
    auto world = scene::world_of({scene::body(scene::link("base", {box("left", -0.8f), box("right", 0.8f)}))});
    auto model = compile(std::move(world));
    rararerud::plugins::camera::cameras_mut(model)->system_camera.render_target = rararerud::plugins::camera::WindowTarget{};
    return model;
}

struct PanelsWindow {
    PanelsWindow() {
        test_support::x11::process_display();
        x11 = std::make_unique<test_support::x11::X11Session>();
        AppSettings settings;
        settings.title = "panels";
        settings.continuous_update = true;
        settings.setup_scene.scene = SceneModel{two_boxes()};
        // The viewport on top, wide: the boxes keep their sides of the window.
        settings.layout = tarquen_editor::layout::ViewerLayout::vertical(
            {system_camera_viewport(),
             tarquen_editor::layout::ViewerLayout::horizontal({tarquen_editor::layout::new_view<ui::scene_tree::SceneTreeInspector>(),
                                                                tarquen_editor::layout::new_view<ui::selection_info::SelectionInspector>()})});
        app = ZiriviRid(std::move(settings), std::make_unique<IdleDelegate>()).build();
        app->world().insert_resource(rr::ClearColor{Eigen::Vector4f(0, 0, 0, 1)});
        app->finish();
        app->update();
        world_ext::AppWorldHelper(app->world()).set_system_camera_pose(Eigen::Vector3f(0, 0, 3), Eigen::Quaternionf::Identity());
        resize_window(*app, kWidth, kHeight);
        tree().expand_all = true;
        EXPECT_TRUE(frames_until([&] { return tree_area() != nullptr; }));
        const std::optional<rr::Viewport> tile = system_camera_tile(*app);
        EXPECT_TRUE(tile.has_value());
        if (tile) centre = tile->physical_position.x() + tile->physical_size.x() / 2.0;
    }

    void frames(int count) {
        for (int i = 0; i < count; ++i) ASSERT_EQ(app->update_guarded(), std::nullopt);
    }
    bool frames_until(const std::function<bool()>& done) {
        for (int i = 0; i < 200; ++i) {
            if (done()) return true;
            frames(1);
        }
        return done();
    }

    ui::scene_tree::SceneTreeViewState& tree() {
        return app->world().resource_mut<ui::scene_tree::SceneTreeViewState>().bypass_change_detection();
    }
    const std::vector<SelectionItem>& items() { return app->world().resource<SelectionState>().items; }

    /// The scroll area that holds the tree's rows.
    static const ImGuiWindow* tree_area() {
        for (const ImGuiWindow* window : ImGui::GetCurrentContext()->Windows) {
            if (window->Active && std::string_view(window->Name).find("/scene_tree_") != std::string_view::npos) return window;
        }
        return nullptr;
    }

    /// The middle of each row of the tree, top down: the pointer sweeps the
    /// rows' area and a row is where one item stays hovered.
    std::vector<float> rows() {
        const ImGuiWindow* area = tree_area();
        const float x = area->Pos.x + 60.0f;
        std::vector<float> middles;
        ImGuiID current = 0;
        float first = 0.0f;
        for (float y = area->Pos.y + 2.0f; y < area->Pos.y + area->Size.y; y += 2.0f) {
            x11->move_pointer(static_cast<int>(x), static_cast<int>(y));
            frames(2);
            const ImGuiID hovered = ImGui::GetCurrentContext()->HoveredId;
            if (hovered != current) {
                if (current != 0) middles.push_back((first + y - 2.0f) / 2.0f);
                current = hovered;
                first = y;
            }
        }
        return middles;
    }

    void click(float y, bool shift = false) {
        const float x = tree_area()->Pos.x + 60.0f;
        x11->move_pointer(static_cast<int>(x), static_cast<int>(y));
        frames(2);
        if (shift) x11->key_down("Shift_L");
        frames(2);
        x11->button_down(1);
        frames(2);
        x11->button_up(1);
        frames(3);
        if (shift) x11->key_up("Shift_L");
        frames(3);
    }

    /// The mean column of the 3-D image's green pixels, and how many there are.
    /// Under the environment light the highlight's green is bright enough that
    /// the tone-mapping pales it towards mint (about 197, 255, 228): green is
    /// where the green channel leads both others clearly.
    std::pair<double, int> green() {
        const std::optional<rr::Image> image = capture(*app, rr::WindowTarget{});
        EXPECT_TRUE(image.has_value());
        double sum = 0.0;
        int count = 0;
        for (std::uint32_t y = 0; y < image->height; ++y)
            for (std::uint32_t x = 0; x < image->width; ++x) {
                const Rgb p = pixel(*image, x, y);
                // The boxes sit on the default light, whose ACES curve pales the
                // bright highlight (about 200, 233, 201 over grey 175).
                if (p[1] > p[0] + 20 && p[1] > p[2] + 20) {
                    sum += x;
                    ++count;
                }
            }
        return {count > 0 ? sum / count : 0.0, count};
    }

    /// What the editor's widgets wrote in one frame.
    std::string gui_text(const std::filesystem::path& log) {
        const std::string path = log.string();
        app->add_systems(rp::Update{}, rp::system("test::log_gui", [path] { ImGui::LogToFile(-1, path.c_str()); }).before("tarquen_editor::main_gui"));
        app->add_systems(rp::Update{}, rp::system("test::end_log", [] { ImGui::LogFinish(); }).after("tarquen_editor::main_gui"));
        frames(1);
        std::ifstream in(log);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::unique_ptr<test_support::x11::X11Session> x11;
    std::unique_ptr<rp::App> app;
    /// The middle column of the viewport showing the boxes.
    double centre = kWidth / 2.0;
};

TEST(PanelsInTheWindow, ClickingTreeRowsSelectsLinksAndTheirMeshesTurnGreen) {
    vorrik_utils::testing::ScratchDirectory data_home;
    const test_support::ScopedEnvironmentVariable redirect("XDG_DATA_HOME", data_home.path().string());
    PanelsWindow window;
    EXPECT_EQ(window.green().second, 0);
    const std::vector<float> rows = window.rows();
    ASSERT_EQ(rows.size(), 3u) << "base, left, right";

    window.click(rows[2]);
    ASSERT_TRUE(window.frames_until([&] { return window.items() == std::vector<SelectionItem>{LinkItem{2}}; }));
    EXPECT_TRUE(window.tree().selection.contains(SceneTreeItem::link(2)));
    const auto [right_x, right_count] = window.green();
    EXPECT_GT(right_count, 50);
    EXPECT_GT(right_x, window.centre);

    // A plain click moves the selection; the right box loses its green.
    window.click(rows[1]);
    ASSERT_TRUE(window.frames_until([&] { return window.items() == std::vector<SelectionItem>{LinkItem{1}}; }));
    const auto [left_x, left_count] = window.green();
    EXPECT_GT(left_count, 50);
    EXPECT_LT(left_x, window.centre);

    // Shift adds the right box again: both are green, the inspector shows the last.
    window.click(rows[2], true);
    ASSERT_TRUE(window.frames_until([&] { return window.items() == std::vector<SelectionItem>{LinkItem{2}}; }));
    EXPECT_EQ(window.tree().selection.size(), 2u);
    const auto [both_x, both_count] = window.green();
    EXPECT_GT(both_count, left_count + 50);
    EXPECT_NEAR(both_x, window.centre, kWidth / 8.0);

    // The inspector's pane describes the selected link.
    vorrik_utils::testing::ScratchDirectory scratch;
    const std::string text = window.gui_text(scratch / "gui.log");
    EXPECT_NE(text.find("Selected (1)"), std::string::npos) << text;
    EXPECT_NE(text.find("type: Link"), std::string::npos) << text;
    EXPECT_NE(text.find("right"), std::string::npos) << text;
}

}  // namespace
}  // namespace zirivirid::testing
