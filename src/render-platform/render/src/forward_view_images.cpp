// A camera's own images, kept from frame to frame at its target's size:
// depth, prepass outputs, G-buffer, HDR main texture and its twin.

#include "forward_renderer.hpp"

#include <render_platform/render/camera.hpp>

#include <render_platform/gpu/ensure_image.hpp>

#include <algorithm>
#include <utility>

namespace render_platform::render::detail {
namespace {

// Without a ViewNodes resource there are no nodes to run, so a null pointer counts as no
// post-process node and prepare_images makes no twin.
bool has_post_process_node(const ViewNodes* nodes) {
    return nodes != nullptr && std::any_of(nodes->nodes().begin(), nodes->nodes().end(),
                                           [](const ViewNode& node) { return node.phase == ViewPhase::post_process; });
}

}  // namespace

// Returns a reference to the camera's own slot in camera_images_, which prepare_view copies into
// the PreparedView. `previous` is an output: empty unless the view is double-buffered.
const gpu::Image& ForwardRenderer::depth_for(app::World& world, app::Entity camera, std::uint32_t width, std::uint32_t height,
                                             std::optional<gpu::Image>& previous) {
    gpu::ImageUsage usage = gpu::ImageUsage::depth_attachment;
    // The nodes of a view drawn through phases may sample its depth.
    const bool phased = uses_view_phases(world, camera);
    if (phased) usage = usage | gpu::ImageUsage::sampled;
    if (const Camera3d* camera3d = world.get<Camera3d>(camera)) {
        if (has(camera3d->depth_texture_usages, TextureUsages::texture_binding)) usage = usage | gpu::ImageUsage::sampled;
        if (has(camera3d->depth_texture_usages, TextureUsages::copy_src)) usage = usage | gpu::ImageUsage::copy_src;
    }
    // The subscript creates an empty entry for a camera seen for the first time. The `used` flag
    // marks the entry as wanted this frame; prepare_views sets the same flag for views it leaves
    // undrawn.
    CameraImages& own = camera_images_[camera.to_bits()];
    own.used = true;
    const bool double_buffered = phased && world.has<DepthPrepassDoubleBuffer>(camera);
    // Last frame's depth becomes the previous one; the older image is drawn into.
    if (double_buffered) std::swap(own.depth, own.previous);
    else own.previous = {};
    // This has to follow the swap: own.depth may now be the older image, an empty one, or one of
    // an earlier target size.
    gpu::ensure_image(*context_, own.depth, "camera_depth", width, height, gpu::Format::d32_float, usage);
    previous.reset();
    if (double_buffered) {
        // The swapped-out image is not resized. If the target grew from 1280 × 720 to 1920 × 1080,
        // own.previous is still 1280 wide and `kept` is false; on the first frame it is empty. The
        // current depth then stands in, so a double-buffered view has a previous depth of the
        // right size.
        const bool kept = own.previous && own.previous.width() == width && own.previous.height() == height;
        previous = kept ? own.previous : own.depth;
    }
    return own.depth;
}

// Needs the target, `phased` and `deferred` already set in `prepared`. Images the view doesn't
// need stay unset there, and later steps test for that.
void ForwardRenderer::prepare_images(app::World& world, PreparedView& prepared) {
    const app::Entity camera = prepared.view.entity;
    CameraImages& own = camera_images_[camera.to_bits()];
    const std::uint32_t width = prepared.target.width(), height = prepared.target.height();
    using gpu::ImageUsage;
    // Each is drawn into, then sampled or copied by what follows.
    const auto image = [&](gpu::Image& slot, const char* label, gpu::Format format, ImageUsage attachment) -> const gpu::Image& {
        return gpu::ensure_image(*context_, slot, label, width, height, format, attachment | ImageUsage::sampled | ImageUsage::copy_src);
    };
    if (prepared.phased && world.has<NormalPrepass>(camera)) {
        prepared.normals = image(own.normals, "camera_normals", gpu::Format::rgba16_float, ImageUsage::color_attachment);
    }
    if (prepared.phased && world.has<MotionVectorPrepass>(camera)) {
        prepared.motion_vectors = image(own.motion_vectors, "camera_motion_vectors", gpu::Format::rg16_float, ImageUsage::color_attachment);
    }
    if (prepared.deferred) {
        prepared.gbuffer = image(own.gbuffer, "camera_gbuffer", gpu::Format::rgba32_uint, ImageUsage::color_attachment);
        prepared.lighting_id = image(own.lighting_id, "camera_lighting_id", gpu::Format::d16_unorm, ImageUsage::depth_attachment);
        prepared.skipped_lights = image(own.skipped_lights, "camera_skipped_lights", gpu::Format::rgba32_uint, ImageUsage::color_attachment);
        queue_lighting_id_pipeline();
        // Without Hdr the deferred view has no main image, and prepare_view then asks for tone
        // mapping in the shader instead.
        if (world.has<Hdr>(camera)) {
            prepared.main = image(own.main, "camera_main", gpu::Format::rgba16_float, ImageUsage::color_attachment);
            prepared.tonemap = tonemapping_->prepare(world, camera, prepared.target.format());
        }
    }
    // The twin comes last because it takes the format of prepared.color(), which must be asked
    // once the main image has been settled.
    if (prepared.phased && has_post_process_node(world.get_resource<ViewNodes>())) {
        prepared.twin = image(own.twin, "camera_main_twin", prepared.color().format(), ImageUsage::color_attachment);
    }
}

}  // namespace render_platform::render::detail
