#pragma once

// Temporal anti-aliasing of 3D cameras with `TemporalAntiAliasing`: their
// projection is moved by a sub-pixel jitter that cycles through eight points
// (`taa_jitter`), and a post-process node "taa" blends each frame into a
// reprojected history kept in two textures of the render target's size,
// over the whole target even when the camera draws into a sub-rectangle.
// In HDR the blend runs in a reversible tonemap's space. A camera whose
// `Msaa` has more than one sample is warned about every frame and left
// unfiltered.

#include <render_toolkit/taa/temporal_anti_aliasing.hpp>

#include <render_platform/app/entity.hpp>
#include <render_platform/app/plugin.hpp>
#include <render_platform/app/world.hpp>
#include <render_platform/gpu/binding.hpp>
#include <render_platform/gpu/format.hpp>
#include <render_platform/gpu/pipeline.hpp>
#include <render_platform/gpu/resources.hpp>
#include <render_platform/render/view_history.hpp>

#include <Eigen/Core>

#include <compare>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace render_toolkit::taa {

namespace gpu = render_platform::gpu;

/// The projection's offset in pixels at a frame count: the first eight
/// points of the Halton sequence of bases 2 and 3 less one half, origin first.
Eigen::Vector2f taa_jitter(std::uint64_t frame_count) noexcept;

/// A view's pair of history textures this frame ("taa_history_1_texture",
/// "taa_history_2_texture"): on even frame counts the first is written and
/// the second read.
using TemporalAntiAliasHistoryTextures = render_platform::render::HistoryTextures;

/// What a view's pipeline is specialised for: its main texture's format,
/// whether the camera renders in HDR (the "TONEMAP" variant) and whether
/// its history is discarded this frame (the "RESET" variant).
struct TaaSpecializationKey {
    gpu::Format format = gpu::Format::rgba16_float;
    bool hdr = false;
    bool reset = false;
    auto operator<=>(const TaaSpecializationKey&) const = default;
};

/// Resource: the layout "taa_bind_group_layout" (view target, history,
/// motion vectors, depth, nearest and linear sampler), the samplers
/// "taa_nearest_sampler" and "taa_linear_sampler", the base descriptor
/// "taa_pipeline" and the pipelines specialised from it by key.
struct TaaPipeline {
    gpu::BindGroupLayout layout;
    gpu::Sampler nearest_sampler;
    gpu::Sampler linear_sampler;
    gpu::GraphicsPipelineDesc base;
    std::map<TaaSpecializationKey, gpu::PipelineId> specialized;

    /// The pipeline of `key`, queued on first use. Throws
    /// `vorrik_utils::Error` when the base descriptor has no fragment stage.
    gpu::PipelineId specialize(gpu::PipelineCache& pipelines, const TaaSpecializationKey& key);
};

/// A camera's render-side state for one frame: its copy of the component
/// and, once prepared, its pipeline and history textures.
struct TaaView {
    TemporalAntiAliasing settings;
    std::uint32_t msaa_samples = 1;
    std::optional<gpu::PipelineId> pipeline;
    std::optional<TemporalAntiAliasHistoryTextures> history;
    /// Extracted in the current frame.
    bool extracted = false;
};

/// Resource: the frame counter and the render-side state of every camera
/// with TAA this frame, by entity bits. The node reads it through
/// `shared`, which the plug-in's node holds.
struct TaaViews {
    struct Shared {
        std::uint64_t frame_count = 0;
        std::unordered_map<std::uint64_t, TaaView> views;
        /// The extraction's list of cameras that get their mip bias.
        std::vector<render_platform::app::Entity> unbiased;
    };
    std::shared_ptr<Shared> shared = std::make_shared<Shared>();
};

/// Copies the component of every active camera into its view record and
/// clears `reset` on the camera; the records of other cameras are removed.
/// Adds the mip bias of −1 to a camera with TAA that has none.
void extract_taa_settings(render_platform::app::World& world);
/// Takes every view's history pair at its render target's physical size;
/// a pair made this frame resets its view.
void prepare_taa_history_textures(render_platform::app::World& world);
/// Specialises every view's pipeline (and, on a reset, the ordinary one too).
void prepare_taa_pipelines(render_platform::app::World& world);
/// Writes this frame's jitter into the `TemporalJitter` of every 3D camera
/// with TAA and both prepasses (none for a view that resets this frame),
/// then advances the frame count.
void prepare_taa_jitter(render_platform::app::World& world);

class TemporalAntiAliasPlugin final : public render_platform::app::Plugin {
public:
    /// Registers the component's reflection; with a render device also the
    /// pipeline resource, the four systems in `Render` before the render
    /// step and the post-process node "taa".
    void build(render_platform::app::App& app) override;
};

}  // namespace render_toolkit::taa
