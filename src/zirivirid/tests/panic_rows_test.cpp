// The rows of one link inside the "Panic Analysis" window: its grid and the
// numbered list of its geometries.

#include "gui_frame.hpp"
#include "panel_fixture.hpp"

#include <zirivirid/analyzer/analyzer.hpp>
#include <zirivirid/ui/panic_rows.hpp>

#include <rararerud_hl/model/apparent.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zirivirid::testing::panels {
namespace {

using analyzer::Analysis;
using analyzer::AnalysisReport;
using rararerud_hl::model::viewer::SceneTreeViewer;

/// Link 0 "bare" without geometries; link 1 "many" with eleven: the first
/// unnamed, the second with an empty name, then "g2" to "g10".
rararerud_core::model::Model geometry_lists() {
    auto many = scene::link("many");
    many = scene::with_geom(std::move(many), named(ShapeType::Sphere, {0.1f, 0, 0}, std::nullopt));
    many = scene::with_geom(std::move(many), named(ShapeType::Sphere, {0.1f, 0, 0}, std::nullopt));
    for (int g = 2; g <= 10; ++g) many = scene::with_geom(std::move(many), named(ShapeType::Sphere, {0.1f, 0, 0}, fmt::format("g{}", g)));
    many = scene::massive(scene::with_joint(std::move(many), "hinge"), 1.0f, Eigen::Vector3f::Constant(0.01f));
    auto bare = scene::massive(scene::link("bare", {std::move(many)}), 1.0f, Eigen::Vector3f::Constant(0.01f));
    auto model = io::render::testing::compile(scene::world_of({scene::body(std::move(bare))}));
    // The scene descriptor has no empty names; the model may still hold one.
    auto& apparent = model.components_mut().get_mut<rararerud_hl::model::apparent::ApparentModel>();
    apparent.geometries.at(apparent.links.at(1).geoms.at(1)).name = "";
    return model;
}

class PanicRows : public ::testing::Test {
protected:
    std::string list(std::size_t link) {
        const SceneTreeViewer viewer(*sim.model());
        return gui.run([&] {
            ImGui::Begin("rows");
            ui::panic_rows::draw_geometry_list(viewer.link(link), viewer);
            ImGui::End();
        });
    }

    /// The lines of the window's text that start with '['.
    static std::vector<std::string> numbered(const std::string& text) {
        std::vector<std::string> out;
        std::size_t from = 0;
        while (from < text.size()) {
            const std::size_t end = std::min(text.find('\n', from), text.size());
            std::string line = text.substr(from, end - from);
            line.erase(0, line.find_first_not_of(' '));
            if (!line.empty() && line.front() == '[') out.push_back(line);
            from = end + 1;
        }
        return out;
    }

    rararerud::rararerud::RarareRud sim = simulation_of(geometry_lists());
    GuiFrame gui;
};

TEST_F(PanicRows, GeometriesAreNumberedWithinTheirLink) {
    EXPECT_TRUE(numbered(list(0)).empty());
    const std::vector<std::string> many = numbered(list(1));
    ASSERT_EQ(many.size(), 11u);
    EXPECT_EQ(many[0], "[0]<unnamed>");
    EXPECT_EQ(many[1], "[1]");
    EXPECT_EQ(many[2], "[2]g2");
    EXPECT_EQ(many[10], "[10]g10");

    // Positions count within the link's list, not among the model's geometries.
    auto& apparent = sim.model_mut()->components_mut().get_mut<rararerud_hl::model::apparent::ApparentModel>();
    const std::size_t seventh = apparent.links.at(1).geoms.at(7), third = apparent.links.at(1).geoms.at(3);
    apparent.links.at(1).geoms = {seventh, third};
    EXPECT_EQ(numbered(list(1)), (std::vector<std::string>{"[0]g7", "[1]g3"}));
}

TEST_F(PanicRows, EachEntryGetsItsOwnGridAndAStaleLinkASentence) {
    AnalysisReport report{Analysis{{{0, false}, {1, true}, {9, true}}, {}}};
    const std::string text = gui.run([&] { analyzer::show_analysis_window(sim, report); });
    EXPECT_TRUE(in_order(text, {"Potential issues detected:", "Link[0]", "Name", "bare", "Geoms", "List[0]", "Link[1]", "Name", "many",
                                "Geoms", "List[11]", "Large DOF Velocity", "Link[9]", "link 9 is not in the current model"}));
    // The first link's grid has no velocity row.
    const std::string first = text.substr(0, text.find("Link[1]"));
    EXPECT_EQ(first.find("Large DOF Velocity"), std::string::npos);
    // One grid per link in the model, each under the link's own index.
    const ImGuiWindow* window = ImGui::FindWindowByName("Panic Analysis");
    ASSERT_NE(window, nullptr);
    std::vector<ImGuiID> grids;
    for (int link : {0, 1}) {
        const ImGuiID scope = ImHashData(&link, sizeof link, window->IDStack.front());
        const ImGuiID grid = ImHashStr(fmt::format("{}", link).c_str(), 0, scope);
        ASSERT_NE(ImGui::TableFindByID(grid), nullptr) << link;
        grids.push_back(grid);
    }
    EXPECT_NE(grids[0], grids[1]);
    EXPECT_EQ(ImGui::GetCurrentContext()->Tables.GetAliveCount(), 2);
}

}  // namespace
}  // namespace zirivirid::testing::panels
