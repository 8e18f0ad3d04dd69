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

}  // namespace
}  // namespace tarquen_editor::testing
