/*
 * Drives the file tree widget with synthetic clicks in a headless GUI and checks which path it
 * returns, which nodes it opens and which glyphs it draws. The tree is real, read from a scratch
 * directory, and the widget changes it in place, so each click alters the rows that the next one
 * meets.
 */
#include "test_support/editor/headless_gui.hpp"

#include <tarquen_editor/editor_style.hpp>
#include <tarquen_editor/files/file_tree_ui.hpp>
#include <tarquen_editor/style/fonts.hpp>

#include <test_support/scratch_directory.hpp>

#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

#include <filesystem>
#include <fstream>
#include <optional>

namespace tarquen_editor::files {
namespace {

namespace fs = std::filesystem;

// Rows are 20 high with Dear ImGui's default 4 between them, from the
// window's 8-point padding.
ImVec2 row(int index) { return ImVec2(100.0f, 8.0f + 24.0f * static_cast<float>(index) + 10.0f); }

class FileTreeUi : public ::testing::Test {
protected:
    // GoogleTest's ASSERT macros cannot be used in a constructor, so the listing's error is kept
    // in error_ for the tests to check.
    FileTreeUi() {
        fs::create_directories(scratch_ / "models");
        std::ofstream(scratch_ / "models" / "m.urdf") << "x";
        std::ofstream(scratch_ / "a.xml") << "x";
        tree_ = FileTree::create(scratch_.path(), {}, error_);
    }

    std::optional<fs::path> click(int index) {
        // Kept outside the callback and written only when a path is returned, so a frame that
        // returns nothing cannot erase an earlier choice.
        std::optional<fs::path> chosen;
        gui_.click(row(index), [&] {
            if (auto path = FileExplorerPanel::show_file_tree(tree_, std::nullopt, {})) chosen = path;
        });
        return chosen;
    }

    vorrik_utils::testing::ScratchDirectory scratch_;
    testing::HeadlessGui gui_;
    std::error_code error_;
    FileTree tree_;
};

TEST_F(FileTreeUi, ClicksExpandCollapseAndChooseFiles) {
    ASSERT_FALSE(error_);
    // Rows: the root, models, a.xml.
    EXPECT_FALSE(click(1).has_value());
    // m.urdf now takes row 2, centred at 8 + 48 + 10 = 66, and pushes a.xml down to row 3.
    ASSERT_TRUE((*tree_.children)[0].children.has_value());
    // Rows: the root, models, m.urdf, a.xml.
    EXPECT_EQ(click(2), std::optional<fs::path>(scratch_ / "models" / "m.urdf"));
    EXPECT_EQ(click(3), std::optional<fs::path>(scratch_ / "a.xml"));
    EXPECT_FALSE(click(1).has_value());
    // Collapsing discards the children instead of just hiding them.
    EXPECT_FALSE((*tree_.children)[0].children.has_value());
}

TEST_F(FileTreeUi, DoubleClickOnADirectoryReturnsIt) {
    ASSERT_FALSE(error_);
    EXPECT_FALSE(click(1).has_value());
    // Two clicks in a row on one spot form a double click; in the test above, clicks on other rows
    // come between.
    EXPECT_EQ(click(1), std::optional<fs::path>(scratch_ / "models"));
    // The second click of the pair also toggled it back.
    EXPECT_FALSE((*tree_.children)[0].children.has_value());
}

/// Whether a vertex of `list` samples the atlas inside `glyph`.
bool samples(const ImDrawList& list, const ImFontGlyph& glyph) {
    // The bounds are inclusive because the corners of a glyph's quad lie exactly on its edges in
    // the atlas.
    return std::any_of(list.VtxBuffer.begin(), list.VtxBuffer.end(), [&](const ImDrawVert& v) {
        return v.uv.x >= glyph.U0 && v.uv.x <= glyph.U1 && v.uv.y >= glyph.V0 && v.uv.y <= glyph.V1;
    });
}

TEST_F(FileTreeUi, RowsDrawTheFolderAndFileIconsFromTheIconFont) {
    style::install_fonts(*ImGui::GetIO().Fonts, EditorStyle{});
    ImFont* font = nullptr;
    gui_.frame([&] {
        FileExplorerPanel::show_file_tree(tree_, std::nullopt, {});
        // Taken inside the frame, while the font that draws the rows is current.
        font = ImGui::GetFont();
    });
    ASSERT_NE(font, nullptr);
    const ImDrawList& drawn = *ImGui::FindWindowByName("test")->DrawList;
    for (const ImWchar icon : {ImWchar(u'\uE000'), ImWchar(u'\uE001')}) {
        const ImFontGlyph* glyph = font->FindGlyphNoFallback(icon);
        ASSERT_NE(glyph, nullptr);
        EXPECT_TRUE(samples(drawn, *glyph)) << std::hex << icon;
    }
    // Dear ImGui draws the fallback glyph for characters a font lacks, so its absence shows that
    // the row text was covered too.
    EXPECT_FALSE(samples(drawn, *font->FallbackGlyph));
}

}  // namespace
}  // namespace tarquen_editor::files
