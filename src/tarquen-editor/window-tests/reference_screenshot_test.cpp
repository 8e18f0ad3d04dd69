// The interactive layout at 1280 x 800, in the editor's fonts and style,
// against its stored picture. After a
// change of the look, the picture is written anew with
//
//   TARQUEN_EDITOR_WRITE_REFERENCE=1 build/src/tarquen-editor/tarquen-editor-window-tests --gtest_filter='ReferenceScreenshot.*'
//
// (docs/editor.md); the test then passes without comparing.

#include "editor_window.hpp"

#include <test_support/x11/reference_picture.hpp>

#include <filesystem>
#include <functional>

namespace tarquen_editor::testing {
namespace {

constexpr std::uint32_t kWidth = 1280;
constexpr std::uint32_t kHeight = 800;
/// The most a channel may differ from the picture.
constexpr int kTolerance = 8;

const std::filesystem::path kReference = std::filesystem::path(TARQUEN_EDITOR_REFERENCE_DIR) / "interactive_layout.png";

class ReferenceScreenshot : public EditorWindowTest {};

TEST_F(ReferenceScreenshot, TheInteractiveLayoutLooksAsStored) {
    open(kWidth, kHeight, true, true);
    show(interactive_layout());
    frames(4);
    const test_support::x11::ReferenceComparison compared =
        test_support::x11::compare_with_reference(capture(), kReference, kTolerance);
    ASSERT_EQ(compared.failure, "");
    if (compared.written) GTEST_SKIP() << "wrote " << kReference;
    EXPECT_EQ(compared.differing, 0u) << "first at " << compared.first;
}

/// A 16 x 16 grey picture with the pixels `lit` says white.
test_support::x11::RootCapture picture(const std::function<bool(std::uint32_t, std::uint32_t)>& lit) {
    test_support::x11::RootCapture shot{16, 16, std::vector<std::uint8_t>(16 * 16 * 4, 30)};
    for (std::uint32_t y = 0; y < 16; ++y)
        for (std::uint32_t x = 0; x < 16; ++x)
            if (lit(x, y)) std::fill_n(shot.rgba.begin() + (y * 16 + x) * 4, 3, std::uint8_t{171});
    return shot;
}

TEST(ReferenceComparison, AnEdgeEndOnePixelApartMatchesWhileAMovedMissingOrRecolouredLineDiffers) {
    const auto diagonal = [](std::uint32_t x, std::uint32_t y) { return x + y == 12 && x >= 3; };
    const std::filesystem::path stored = std::filesystem::temp_directory_path() / "reference_comparison_test.png";
    ASSERT_TRUE(test_support::x11::write_png(stored, picture(diagonal)));
    struct Case {
        const char* name;
        std::function<bool(std::uint32_t, std::uint32_t)> lit;
        bool differs;
    };
    const std::vector<Case> cases = {
        {"the same", diagonal, false},
        {"its end one pixel shorter", [&](std::uint32_t x, std::uint32_t y) { return diagonal(x, y) && x != 3; },
         false},
        {"moved two pixels", [&](std::uint32_t x, std::uint32_t y) { return x >= 2 && diagonal(x - 2, y); }, true},
        {"missing", [](std::uint32_t, std::uint32_t) { return false; }, true},
        {"a white block where grey was", [&](std::uint32_t x, std::uint32_t y) { return diagonal(x, y) || (x < 3 && y < 3); },
         true},
    };
    for (const Case& c : cases) {
        const test_support::x11::ReferenceComparison compared =
            test_support::x11::compare_with_reference(picture(c.lit), stored, 8);
        ASSERT_EQ(compared.failure, "") << c.name;
        EXPECT_EQ(compared.differing != 0, c.differs) << c.name;
    }
    std::filesystem::remove(stored);
}

}  // namespace
}  // namespace tarquen_editor::testing
