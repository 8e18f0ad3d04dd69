#pragma once

// Products a node keeps from one frame of a view to the next: pairs of
// textures per camera that alternate between written and read by frame
// parity. A pair not asked for in a frame is dropped after it, so a camera
// that stops asking (inactive, its effect removed) frees its textures.

#include <render_platform/app/entity.hpp>

#include <render_platform/gpu/context.hpp>
#include <render_platform/gpu/format.hpp>
#include <render_platform/gpu/resources.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace render_platform::render {

/// This frame's roles of a pair: `written` is drawn into, `read` holds what
/// the previous frame wrote, unless the pair is `fresh`: made this frame (the
/// first time, or again for a new size or format), `read` holds nothing yet.
struct HistoryTextures {
    gpu::Image written;
    gpu::Image read;
    bool fresh = false;
};

/// Resource (with a render device): every camera's history pairs.
class ViewHistories {
public:
    /// The pair labelled `first_label`/`second_label` of `camera`, of
    /// `format` and `width` × `height` (made again when one changes; the new
    /// textures start undefined). On even `frame`s the first is written.
    HistoryTextures textures(gpu::GpuContext& context, app::Entity camera, std::string_view first_label, std::string_view second_label,
                             gpu::Format format, std::uint32_t width, std::uint32_t height, std::uint64_t frame);
    /// Drops the pairs not asked for since the last call; the render step
    /// calls it at the end of every frame.
    void end_frame();
    std::size_t size() const noexcept { return pairs_.size(); }

private:
    struct Pair {
        std::uint64_t camera = 0;
        std::string label;
        gpu::Image first;
        gpu::Image second;
        bool asked = false;
    };
    std::vector<Pair> pairs_;
};

}  // namespace render_platform::render
