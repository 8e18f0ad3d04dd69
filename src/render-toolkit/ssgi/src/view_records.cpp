/*
 * Packs a view's uniforms into the two records the effect binds: this frame's matrices with the
 * viewport rectangle, and the previous frame's clip matrix.
 */
#include <render_toolkit/ssgi/view_records.hpp>

namespace render_toolkit::ssgi {

SsgiViewRecord ssgi_view_record(const render_platform::render::ViewUniforms& uniforms, const Eigen::Vector2f& viewport_origin) {
    SsgiViewRecord record;
    record.view_from_clip = uniforms.view_from_clip;
    // Read right to left: clip to view, then view to world.
    record.world_from_clip = uniforms.world_from_view * uniforms.view_from_clip;
    record.clip_from_world = uniforms.clip_from_world;
    record.world_from_view = uniforms.world_from_view;
    record.view_from_world = uniforms.view_from_world;
    record.clip_from_view = uniforms.clip_from_view;
    // The last two components are the size, not the far corner.
    record.viewport = Eigen::Vector4f(viewport_origin.x(), viewport_origin.y(), uniforms.viewport_size.x(), uniforms.viewport_size.y());
    return record;
}

SsgiPreviousViewRecord ssgi_previous_view_record(const render_platform::render::ViewUniforms& uniforms) {
    SsgiPreviousViewRecord record;
    record.clip_from_world = uniforms.previous_clip_from_world;
    return record;
}

}  // namespace render_toolkit::ssgi
