// The interactive layout at 1280 x 800, in the editor's fonts and style,
// against its stored picture. After a
// change of the look, the picture is written anew with
//
//   TARQUEN_EDITOR_WRITE_REFERENCE=1 build/src/tarquen-editor/tarquen-editor-window-tests --gtest_filter='ReferenceScreenshot.*'
//
// (docs/editor.md); the test then passes without comparing.

#include "editor_window.hpp"

#include <png.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace tarquen_editor::testing {
namespace {

constexpr std::uint32_t kWidth = 1280;
constexpr std::uint32_t kHeight = 800;
/// The most a channel may differ from the picture.
constexpr int kTolerance = 8;

const std::filesystem::path kReference = std::filesystem::path(TARQUEN_EDITOR_REFERENCE_DIR) / "interactive_layout.png";

bool write_png(const std::filesystem::path& path, const test_support::x11::RootCapture& shot) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = shot.width;
    image.height = shot.height;
    image.format = PNG_FORMAT_RGBA;
    return png_image_write_to_file(&image, path.c_str(), 0, shot.rgba.data(), 0, nullptr) != 0;
}

std::optional<test_support::x11::RootCapture> read_png(const std::filesystem::path& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return std::nullopt;
    image.format = PNG_FORMAT_RGBA;
    test_support::x11::RootCapture read;
    read.width = image.width;
    read.height = image.height;
    read.rgba.resize(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, read.rgba.data(), 0, nullptr) == 0) return std::nullopt;
    return read;
}

class ReferenceScreenshot : public EditorWindowTest {};

TEST_F(ReferenceScreenshot, TheInteractiveLayoutLooksAsStored) {
    open(kWidth, kHeight, true, true);
    show(interactive_layout());
    frames(4);
    const test_support::x11::RootCapture shot = capture();
    if (std::getenv("TARQUEN_EDITOR_WRITE_REFERENCE") != nullptr) {
        ASSERT_TRUE(write_png(kReference, shot)) << kReference;
        GTEST_SKIP() << "wrote " << kReference;
    }
    const std::optional<test_support::x11::RootCapture> stored = read_png(kReference);
    ASSERT_TRUE(stored.has_value()) << "cannot read " << kReference;
    ASSERT_EQ(stored->width, kWidth);
    ASSERT_EQ(stored->height, kHeight);
    std::size_t differing = 0;
    std::string first;
    for (std::uint32_t y = 0; y < kHeight; ++y) {
        for (std::uint32_t x = 0; x < kWidth; ++x) {
            const std::uint8_t* seen = shot.pixel(x, y);
            const std::uint8_t* want = stored->pixel(x, y);
            for (int channel = 0; channel < 3; ++channel) {
                if (std::abs(int(seen[channel]) - int(want[channel])) <= kTolerance) continue;
                if (differing == 0) first = std::to_string(x) + ", " + std::to_string(y);
                ++differing;
                break;
            }
        }
    }
    EXPECT_EQ(differing, 0u) << "first at " << first;
}

}  // namespace
}  // namespace tarquen_editor::testing
