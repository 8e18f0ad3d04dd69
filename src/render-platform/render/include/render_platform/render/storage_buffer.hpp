#pragma once

// Storage-buffer assets: bytes that live in a GPU storage buffer, kept in
// `Assets<ShaderStorageBuffer>` and uploaded when added or modified. A
// `Readback` on an entity copies the buffer (or an image) to host memory
// after each frame's GPU work finished and triggers `ReadbackComplete` on
// that entity, every frame until the component is removed.

#include <render_platform/render/image.hpp>

#include <render_platform/app/handle.hpp>

#include <cstdint>
#include <variant>
#include <vector>

namespace render_platform::render {

struct ShaderStorageBuffer {
    std::vector<std::uint8_t> data;
};

struct Readback {
    std::variant<app::Handle<ShaderStorageBuffer>, app::Handle<Image>> source;

    static Readback buffer(app::Handle<ShaderStorageBuffer> handle) { return Readback{std::move(handle)}; }
    static Readback texture(app::Handle<Image> handle) { return Readback{std::move(handle)}; }
};

/// The bytes read back, as the GPU held them after the frame.
struct ReadbackComplete {
    std::vector<std::uint8_t> data;
};

}  // namespace render_platform::render
