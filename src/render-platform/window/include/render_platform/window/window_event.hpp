#pragma once

// What happened to the window during one frame.

#include <cstdint>
#include <filesystem>
#include <variant>

namespace render_platform::window {

/// The drawable size changed, in physical pixels.
struct Resized {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    friend bool operator==(const Resized&, const Resized&) = default;
};

struct FocusChanged {
    bool focused = false;
    friend bool operator==(const FocusChanged&, const FocusChanged&) = default;
};

/// The user asked to close the window; the window stays open until its owner drops it.
struct CloseRequested {
    friend bool operator==(const CloseRequested&, const CloseRequested&) = default;
};

struct FileDropped {
    std::filesystem::path path;
    friend bool operator==(const FileDropped&, const FileDropped&) = default;
};

using WindowEvent = std::variant<Resized, FocusChanged, CloseRequested, FileDropped>;

}  // namespace render_platform::window
