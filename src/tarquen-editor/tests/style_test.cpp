#include "test_support/editor/headless_gui.hpp"

#include <tarquen_editor/editor_style.hpp>
#include <tarquen_editor/style/fonts.hpp>
#include <tarquen_editor/style/gui_style.hpp>
#include <tarquen_editor/style/icons.hpp>

#include <test_support/panic.hpp>

#include <gtest/gtest.h>

#include <imgui.h>

#include <string>
#include <string_view>

namespace tarquen_editor::style {
namespace {

/// A Dear ImGui context holding the editor's fonts.
class Fonts : public ::testing::Test {
protected:
    // Runs after the members are constructed, so the context of `gui` already exists when GetIO is
    // called. GetIO needs a current context, so `gui` must stay a member and not become a local of
    // a later step.
    Fonts() { fonts = install_fonts(*ImGui::GetIO().Fonts, EditorStyle{}); }

    /// How many atlas texels under the glyph are not empty.
    static int coverage(const ImFontGlyph& glyph) {
        unsigned char* pixels = nullptr;
        int width = 0;
        int height = 0;
        // This call builds the atlas if that has not happened yet. The pixels belong to the atlas
        // and must not be freed here.
        ImGui::GetIO().Fonts->GetTexDataAsAlpha8(&pixels, &width, &height);
        int covered = 0;
        // Glyph corners are stored as fractions of the texture, so they are scaled to texels
        // first: U0 = 0.25 in a texture 1024 wide starts at column 256. Rows lie one after
        // another, one byte a texel.
        for (int y = int(glyph.V0 * height); y < int(glyph.V1 * height); ++y) {
            for (int x = int(glyph.U0 * width); x < int(glyph.U1 * width); ++x) covered += pixels[y * width + x] > 0;
        }
        return covered;
    }

    testing::HeadlessGui gui;
    EditorFonts fonts;
};

TEST_F(Fonts, EveryIconHasADrawnGlyphOnTheBaselineInEveryFont) {
    // The lookups use FindGlyphNoFallback because FindGlyph would hand back the fallback glyph for
    // a missing character, and the test would then pass on the wrong picture.
    for (ImFont* font : {fonts.proportional, fonts.monospace, fonts.toolbar}) {
        const ImFontGlyph* letter = font->FindGlyphNoFallback(u'H');
        ASSERT_NE(letter, nullptr);
        for (const IconGlyph& icon : icon_glyphs()) {
            SCOPED_TRACE(::testing::Message() << std::hex << std::uint32_t(icon.code_point) << " at " << font->FontSize);
            const ImFontGlyph* glyph = font->FindGlyphNoFallback(static_cast<ImWchar>(icon.gui_code_point));
            ASSERT_NE(glyph, nullptr);
            EXPECT_GT(coverage(*glyph), 4);
            EXPECT_GT(glyph->AdvanceX, 0.0f);
            // Icons sit on the text line: they overlap the letter's rows.
            EXPECT_LT(glyph->Y0, letter->Y1);
            // Y grows downwards from Y0 to Y1, so this and the check before it together say that
            // the two vertical ranges overlap.
            EXPECT_GT(glyph->Y1, letter->Y0);
        }
    }
}

TEST_F(Fonts, CjkAndLatinHaveGlyphsInProportionalAndMonospaceText) {
    for (ImFont* font : {fonts.proportional, fonts.monospace}) {
        // Two Latin letters, two Han characters and one Hiragana, so both the base font and the
        // merged CJK font are exercised.
        for (ImWchar c : {ImWchar(u'A'), ImWchar(u'g'), ImWchar(u'\u4E2D'), ImWchar(u'\u6587'), ImWchar(u'\u3042')}) {
            SCOPED_TRACE(::testing::Message() << std::hex << c);
            const ImFontGlyph* glyph = font->FindGlyphNoFallback(c);
            ASSERT_NE(glyph, nullptr);
            EXPECT_GT(coverage(*glyph), 4);
        }
    }
}

TEST_F(Fonts, ProportionalStartsWithInterAndMonospaceWithAMonospaceFont) {
    // Sources are listed in the order they were merged. The first one to supply a character wins,
    // so the CJK font must come second or it would also draw the Latin letters.
    EXPECT_STREQ(fonts.proportional->ConfigData[0].Name, "Inter Medium");
    EXPECT_STREQ(fonts.proportional->ConfigData[1].Name, "Droid Sans Fallback");
    EXPECT_STREQ(fonts.monospace->ConfigData[0].Name, "Hack");
    EXPECT_STREQ(fonts.monospace->ConfigData[1].Name, "Droid Sans Fallback");
    // Dereferences the lookup unchecked, so it may only be used with characters that the font has.
    const auto advance = [](ImFont* font, ImWchar c) { return font->FindGlyphNoFallback(c)->AdvanceX; };
    EXPECT_EQ(advance(fonts.monospace, u'i'), advance(fonts.monospace, u'W'));
    EXPECT_LT(advance(fonts.proportional, u'i'), advance(fonts.proportional, u'W'));
    EXPECT_FLOAT_EQ(fonts.proportional->FontSize, kTextSize);
    EXPECT_FLOAT_EQ(fonts.toolbar->FontSize, EditorStyle{}.toolbar_icon_size);
}

TEST_F(Fonts, TheAtlasStaysSmallEnoughForASoftwareRenderer) {
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    ImGui::GetIO().Fonts->GetTexDataAsAlpha8(&pixels, &width, &height);
    // The common CJK characters fit in 1024 x 1024; the full range takes
    // 2048 x 4096.
    EXPECT_LE(std::size_t(width) * std::size_t(height), std::size_t{2048} * 2048) << width << " x " << height;
}

TEST(FontFiles, AreDebiansExactFiles) {
    // The exact byte count pins the file itself, so another release of the same font fails here
    // even if it loads.
    EXPECT_EQ(font_file_bytes(kInterMedium).size(), 269'692u);
    EXPECT_EQ(font_file_bytes(kDroidSansFallback).size(), 4'033'420u);
    // An OpenType font with CFF outlines.
    EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(font_file_bytes(kInterMedium).data()), 4), "OTTO");
}

TEST(FontFiles, AMissingFileNamesItsPackage) {
    // The last argument is the text to expect when nothing is thrown. It contains neither the path
    // nor the package, so both searches then fail and print it.
    const std::string message = test_support::caught_message<FontError>(
        [] { font_file_bytes(FontFile{"/nonexistent/Missing.ttf", "fonts-missing"}); }, "<no error>");
    EXPECT_NE(message.find("/nonexistent/Missing.ttf"), std::string::npos) << message;
    EXPECT_NE(message.find("fonts-missing"), std::string::npos) << message;
}

TEST(GuiText, ReplacesOnlyTheIconsAboveTheBasicPlane) {
    struct Case {
        std::string_view text;
        std::string_view drawn;
    };
    const Case cases[] = {
        {"", ""},
        {"plain", "plain"},
        {"\u25B6", "\u25B6"},
        {"\U0001F4C2 models", "\uE000 models"},
        {"\u2795 \U0001F4C2 a \U0001F4C4", "\u2795 \uE000 a \uE001"},
        {"\U0001F539\U0001F537", "\uE008\uE007"},
        // Other characters above the plane, and cut sequences, stay as they are.
        {"\U0001F600", "\U0001F600"},
        {"a\xF0\x9F\x93", "a\xF0\x9F\x93"},
    };
    for (const Case& c : cases) EXPECT_EQ(std::string_view(gui_text(c.text)), c.drawn) << c.text;
}

TEST(GuiText, ResultsOfTheLastCallsStayValid) {
    const char* first = gui_text("\U0001F4F7 one");
    // The first result is still held during this call. With one buffer shared by all calls,
    // `first` would now read as the second text.
    const char* second = gui_text("\U0001F504 two");
    EXPECT_STREQ(first, "\uE002 one");
    EXPECT_STREQ(second, "\uE004 two");
}

TEST(IconTable, StandInsAreUniqueAndOnlyAboveTheBasicPlane) {
    for (const IconGlyph& a : icon_glyphs()) {
        EXPECT_EQ(a.code_point > 0xFFFF, a.gui_code_point >= 0xE000 && a.gui_code_point <= 0xF8FF);
        if (a.code_point <= 0xFFFF) {
            EXPECT_EQ(char32_t(a.gui_code_point), a.code_point);
        }
        for (const IconGlyph& b : icon_glyphs()) {
            // Entries are told apart by address and not by value, so an icon listed twice is still
            // caught as a duplicate.
            if (&a != &b) {
                EXPECT_NE(a.gui_code_point, b.gui_code_point);
            }
        }
    }
}

TEST(EditorStyleDefaults, SelectionFillIsPremultipliedAndColoursComeBackUnmultiplied) {
    const EditorStyle style;
    // The colour 24, 106, 221 at alpha 230, multiplied by 230/255 and rounded: 21.6 gives 22, 95.6
    // gives 96 and 199.3 gives 199.
    EXPECT_EQ(style.selection_fill, (Color32{22, 96, 199, 230}));
    const ImVec4 selection = gui_color(style.selection_fill);
    // Dividing the rounded channels by alpha does not give whole numbers back: 22 x 255 / 230 is
    // 24.39, 96 gives 106.43 and 199 gives 220.63. The tolerance of 0.6 covers that loss.
    EXPECT_NEAR(selection.x * 255.0f, 24.0f, 0.6f);
    EXPECT_NEAR(selection.y * 255.0f, 106.0f, 0.6f);
    EXPECT_NEAR(selection.z * 255.0f, 221.0f, 0.6f);
    EXPECT_EQ(packed(style.panel_fill), IM_COL32(20, 20, 20, 255));
    EXPECT_EQ(packed(style.window_shadow_color), IM_COL32(0, 0, 0, 150));
}

TEST(EditorStyleDefaults, GuiStyleTakesTheEditorsMetrics) {
    const EditorStyle style;
    const ImGuiStyle gui = gui_style(style);
    // The style holds float colours. Converting them back to 8 bits a channel lets them be
    // compared exactly.
    EXPECT_EQ(ImGui::ColorConvertFloat4ToU32(gui.Colors[ImGuiCol_WindowBg]), IM_COL32(20, 20, 20, 255));
    EXPECT_EQ(ImGui::ColorConvertFloat4ToU32(gui.Colors[ImGuiCol_Text]), IM_COL32(214, 214, 214, 255));
    EXPECT_EQ(ImGui::ColorConvertFloat4ToU32(gui.Colors[ImGuiCol_FrameBg]), IM_COL32(39, 38, 38, 255));
    EXPECT_EQ(ImGui::ColorConvertFloat4ToU32(gui.Colors[ImGuiCol_TitleBg]), IM_COL32(30, 30, 30, 255));
    // The header takes the selection fill in its unmultiplied form, with the alpha kept at 230.
    EXPECT_EQ(ImGui::ColorConvertFloat4ToU32(gui.Colors[ImGuiCol_Header]), IM_COL32(24, 106, 221, 230));
    EXPECT_EQ(gui.ItemSpacing.x, 8.0f);
    EXPECT_EQ(gui.ItemSpacing.y, 4.0f);
    EXPECT_EQ(gui.FramePadding.x, 5.0f);
    EXPECT_EQ(gui.FramePadding.y, 2.0f);
    EXPECT_EQ(gui.IndentSpacing, 14.0f);
    EXPECT_EQ(gui.WindowRounding, 0.0f);
    EXPECT_EQ(gui.WindowBorderSize, 0.0f);
}

}  // namespace
}  // namespace tarquen_editor::style
