#pragma once

// Root-window captures compared with pictures stored in the tree. With
// TARQUEN_EDITOR_WRITE_REFERENCE set, a comparison writes the capture as the
// new picture instead (the test then skips); the picture is checked by eye
// before it is committed. Users link libpng.

#include <test_support/x11/x11_session.hpp>

#include <png.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace test_support::x11 {

inline bool write_png(const std::filesystem::path& path, const RootCapture& shot) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = shot.width;
    image.height = shot.height;
    image.format = PNG_FORMAT_RGBA;
    return png_image_write_to_file(&image, path.c_str(), 0, shot.rgba.data(), 0, nullptr) != 0;
}

inline std::optional<RootCapture> read_png(const std::filesystem::path& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return std::nullopt;
    image.format = PNG_FORMAT_RGBA;
    RootCapture read;
    read.width = image.width;
    read.height = image.height;
    read.rgba.resize(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, read.rgba.data(), 0, nullptr) == 0) return std::nullopt;
    return read;
}

/// A region left out of a comparison because what it shows changes from
/// run to run; `name` says what it holds. Pixels, ends excluded.
struct MaskedRect {
    std::string name;
    std::uint32_t min_x = 0;
    std::uint32_t min_y = 0;
    std::uint32_t max_x = 0;
    std::uint32_t max_y = 0;

    bool holds(std::uint32_t x, std::uint32_t y) const { return x >= min_x && x < max_x && y >= min_y && y < max_y; }
};

/// How a capture compared with its stored picture.
struct ReferenceComparison {
    /// The picture was written anew; nothing was compared.
    bool written = false;
    /// Why there was nothing to compare with (unreadable, other size).
    std::string failure;
    /// Pixels outside the masks with a channel beyond the tolerance.
    std::size_t differing = 0;
    /// The first of them, "x, y".
    std::string first;
};

namespace detail {

/// Whether the pixel at (x, y) of `shot` matches, within `tolerance` on red,
/// green and blue, a pixel of `other` at most one pixel away.
inline bool matches_near(const RootCapture& shot, const RootCapture& other, std::uint32_t x, std::uint32_t y,
                         int tolerance) {
    const std::uint8_t* seen = shot.pixel(x, y);
    for (std::uint32_t ny = y == 0 ? 0 : y - 1; ny <= y + 1 && ny < other.height; ++ny) {
        for (std::uint32_t nx = x == 0 ? 0 : x - 1; nx <= x + 1 && nx < other.width; ++nx) {
            const std::uint8_t* near = other.pixel(nx, ny);
            bool within = true;
            for (int channel = 0; channel < 3; ++channel)
                within = within && std::abs(int(seen[channel]) - int(near[channel])) <= tolerance;
            if (within) return true;
        }
    }
    return false;
}

}  // namespace detail

/// Compares red, green and blue of every pixel outside `masks` with the
/// picture at `path`, each within `tolerance`; or writes the picture (see
/// above). A pixel differs when neither picture has its colour within one
/// pixel of it in the other: rasterisers of different driver releases may
/// place the end of a slanted edge one pixel apart, while a moved, missing or
/// recoloured element still differs.
inline ReferenceComparison compare_with_reference(const RootCapture& shot, const std::filesystem::path& path,
                                                  int tolerance, const std::vector<MaskedRect>& masks = {}) {
    ReferenceComparison out;
    if (std::getenv("TARQUEN_EDITOR_WRITE_REFERENCE") != nullptr) {
        out.written = write_png(path, shot);
        if (!out.written) out.failure = "cannot write " + path.string();
        return out;
    }
    const std::optional<RootCapture> stored = read_png(path);
    if (!stored) {
        out.failure = "cannot read " + path.string();
        return out;
    }
    if (stored->width != shot.width || stored->height != shot.height) {
        out.failure = path.string() + " is " + std::to_string(stored->width) + " x " + std::to_string(stored->height) +
                      ", the capture " + std::to_string(shot.width) + " x " + std::to_string(shot.height);
        return out;
    }
    for (std::uint32_t y = 0; y < shot.height; ++y) {
        for (std::uint32_t x = 0; x < shot.width; ++x) {
            bool masked = false;
            for (const MaskedRect& mask : masks) masked = masked || mask.holds(x, y);
            if (masked) continue;
            if (detail::matches_near(shot, *stored, x, y, tolerance) &&
                detail::matches_near(*stored, shot, x, y, tolerance))
                continue;
            if (out.differing == 0) out.first = std::to_string(x) + ", " + std::to_string(y);
            ++out.differing;
        }
    }
    return out;
}

}  // namespace test_support::x11
