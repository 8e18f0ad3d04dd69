#pragma once

// The embedded paths of the global-illumination shaders, by which pipelines
// name them in the shader library.

#include <render_platform/gpu/shader.hpp>

#include <string_view>

namespace render_toolkit::ssgi {

inline constexpr std::string_view kPreprocessDepthShader = "render_toolkit/ssgi/preprocess_depth.comp";
inline constexpr std::string_view kSurfaceTagsShader = "render_toolkit/ssgi/surface_tags.comp";
inline constexpr std::string_view kPrepareShader = "render_toolkit/ssgi/ssgi_prepare.comp";
inline constexpr std::string_view kTileCompactShader = "render_toolkit/ssgi/tile_compact.comp";
inline constexpr std::string_view kPrepareIndirectArgsShader = "render_toolkit/ssgi/prepare_indirect_args.comp";
// The tracers, denoisers and composite.
inline constexpr std::string_view kSsrShader = "render_toolkit/ssgi/ssr.comp";
inline constexpr std::string_view kSsidShader = "render_toolkit/ssgi/ssgi.comp";
inline constexpr std::string_view kDenoiseSpatialShader = "render_toolkit/ssgi/denoise_spatial.comp";
inline constexpr std::string_view kDenoiseTemporalShader = "render_toolkit/ssgi/denoise_temporal.comp";
inline constexpr std::string_view kDenoiseBilateralShader = "render_toolkit/ssgi/denoise_bilateral.comp";
inline constexpr std::string_view kUpsampleShader = "render_toolkit/ssgi/upsample.comp";

// Adds every embedded shader of the effect to `library`.
void add_ssgi_shader_files(render_platform::gpu::ShaderLibrary& library);

}  // namespace render_toolkit::ssgi
