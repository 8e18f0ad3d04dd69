#pragma once

// The public controls of a batch world and the announcement of its builds,
// all triggered globally.

#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace batch_render::event {

/// Triggered by the build as its last command; kind 0: the batch world was built.
struct BatchWorldEvent {
    std::uint64_t kind = 0;
    /// Records in `BatchRenderOutputs::images`.
    std::size_t output_count = 0;
};

/// Saves every output as "screen_shot_color_{i}.png" / "screen_shot_depth_{i}.png" in `directory`.
struct CaptureImagesEvent {
    std::filesystem::path directory;
};

/// Drops one world; the worlds above it move down by one.
struct RemoveOneWorldEvent {
    std::size_t world_index = 0;
};

/// Ends batch rendering for good.
struct ShutDownBatchRenderEvent {};

}  // namespace batch_render::event
