#pragma once

// The application's 256 x 256 icon: the installed icon file's bytes and the
// window's own icon.

#include <cstdint>
#include <span>
#include <vector>

namespace zirivirid::native_window {

inline constexpr std::uint32_t kIconSize = 256;

/// The icon as an 8-bit RGB PNG, made once.
std::span<const std::uint8_t> embedded_icon_png();

}  // namespace zirivirid::native_window
