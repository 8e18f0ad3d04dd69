#pragma once

// A camera with the global illumination and every input its bind groups
// take (HDR deferred prepass with normals, motion vectors and last frame's
// depth), and a copy of what its view frame hands a node, kept past the
// frame, so that tests and benchmarks run the effect's preparation on a real
// view.

#include <render_toolkit/ssgi/screen_space_global_illumination.hpp>

#include <render_platform/render/camera.hpp>
#include <render_platform/render/camera_settings.hpp>
#include <render_platform/render/image.hpp>
#include <render_platform/render/view_nodes.hpp>

#include <render_platform/app/entity.hpp>
#include <render_platform/app/world.hpp>

#include <render_platform/gpu/resources.hpp>

#include <Eigen/Core>

namespace render_toolkit::ssgi::testing {

/// Gives `camera` the effect and the prepasses it reads.
inline void insert_ssgi_inputs(render_platform::app::World& world, render_platform::app::Entity camera,
                               const ScreenSpaceGlobalIllumination& settings = ScreenSpaceGlobalIllumination{}) {
    namespace render = render_platform::render;
    world.insert(camera, render::Camera3d{render::TextureUsages::render_attachment | render::TextureUsages::copy_src}, settings,
                 render::Hdr{}, render::DepthPrepass{}, render::DepthPrepassDoubleBuffer{}, render::NormalPrepass{},
                 render::MotionVectorPrepass{}, render::DeferredPrepass{});
}

/// The textures, uniforms and viewport origin a node was handed.
struct ViewFrameCopy {
    render_platform::gpu::Image target, depth, previous_depth, normals, motion_vectors, gbuffer, main;
    render_platform::render::ViewUniforms uniforms;
    Eigen::Vector2f viewport_origin = Eigen::Vector2f::Zero();

    ViewFrameCopy() = default;
    explicit ViewFrameCopy(const render_platform::render::ViewNodeContext& node)
        : target(node.textures.target),
          depth(node.textures.depth),
          previous_depth(copy_of(node.textures.previous_depth)),
          normals(copy_of(node.textures.normals)),
          motion_vectors(copy_of(node.textures.motion_vectors)),
          gbuffer(copy_of(node.textures.gbuffer)),
          main(node.textures.main),
          uniforms(node.uniforms),
          viewport_origin(node.view.position.cast<float>()) {}

    /// The frame's textures over the copies; an input the frame lacked is null.
    render_platform::render::ViewTextures textures() const {
        return {target, depth, pointer(normals), pointer(motion_vectors), pointer(gbuffer), nullptr, main, pointer(previous_depth)};
    }

private:
    static render_platform::gpu::Image copy_of(const render_platform::gpu::Image* image) {
        return image != nullptr ? *image : render_platform::gpu::Image();
    }
    static const render_platform::gpu::Image* pointer(const render_platform::gpu::Image& image) { return image ? &image : nullptr; }
};

}  // namespace render_toolkit::ssgi::testing
