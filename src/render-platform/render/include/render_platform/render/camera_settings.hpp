#pragma once

// Camera settings: plain components on a camera, read by the render step
// or carried for the effect steps (docs/render-renderer.md says which).

#include <render_platform/render/image.hpp>

#include <render_platform/app/handle.hpp>

#include <Eigen/Core>
#include <Eigen/Geometry>

#include <cstdint>
#include <variant>

namespace render_platform::render {

/// The view renders into a high-dynamic-range intermediate target.
struct Hdr {};

/// Samples per pixel of a camera's targets: 1 (off), 2, 4 or 8.
struct Msaa {
    std::uint32_t samples = 4;
    static Msaa off() { return Msaa{1}; }
};

/// Sub-pixel offset of the camera's projection, in pixels (x right, y up),
/// applied by the render step to what the camera draws.
struct TemporalJitter {
    Eigen::Vector2f offset = Eigen::Vector2f::Zero();
};

/// Bias of the level of detail the view's material textures are sampled at.
struct MipBias {
    float value = 0.0f;
};

/// Prepass markers: the view writes these products before its main pass.
struct DepthPrepass {};
struct NormalPrepass {};
struct MotionVectorPrepass {};
struct DeferredPrepass {};
/// With `DepthPrepass`: the view keeps last frame's depth too, for nodes that
/// compare this frame's depth with the previous one.
struct DepthPrepassDoubleBuffer {};

/// The view's tone-mapping curve.
enum class Tonemapping : std::uint8_t { none, reinhard, reinhard_luminance, aces_fitted, agx };

/// Dithering of the tone-mapped colour against banding in 8-bit targets
/// (off without the component).
enum class DebandDither : std::uint8_t { disabled, enabled };

/// How the view's shadow maps are filtered: one 2 x 2 comparison, 3 x 3
/// of them, or 8 on a disc turned with the temporal jitter.
enum class ShadowFilteringMethod : std::uint8_t { hardware_2x2, gaussian, temporal };

/// Image-based lighting from a diffuse and a specular cube map.
struct EnvironmentMapLight {
    app::Handle<Image> diffuse_map;
    app::Handle<Image> specular_map;
    float intensity = 1.0f;
    Eigen::Quaternionf rotation = Eigen::Quaternionf::Identity();
};

/// A region of space lit by its own environment map (the entity's transform
/// places a unit cube).
struct LightProbe {};

/// A cube drawn behind the view's meshes, turned by `rotation`, its texels
/// times `brightness` in cd/m².
struct Skybox {
    app::Handle<Image> image;
    float brightness = 0.0f;
    Eigen::Quaternionf rotation = Eigen::Quaternionf::Identity();
};

struct FogLinear {
    float start = 0.0f;
    float end = 100.0f;
};
struct FogExponential {
    float density = 0.1f;
};
/// Fog over the view's meshes and skybox: `color` (linear, alpha its
/// strength) covers what lies farther by the fall-off's share, leaning to
/// `directional_light_color` towards the view's directional lights.
struct DistanceFog {
    Eigen::Vector4f color{1.0f, 1.0f, 1.0f, 1.0f};
    Eigen::Vector4f directional_light_color{0.0f, 0.0f, 0.0f, 0.0f};
    float directional_light_exponent = 8.0f;
    std::variant<FogLinear, FogExponential> falloff = FogLinear{};
};

/// Order-independent transparency of the view's blended meshes: per pixel
/// the `layer_count` nearest fragments (1 to 32) blended in depth order, the
/// farther ones merged into the last of them; fragments at or below
/// `alpha_threshold` are left out. The fragment buffer holds
/// `fragments_per_pixel_average` fragments per pixel of the target, and
/// grows when a frame needs more.
struct OrderIndependentTransparencySettings {
    std::int32_t layer_count = 8;
    float alpha_threshold = 0.0f;
    float fragments_per_pixel_average = 4.0f;
};

}  // namespace render_platform::render
