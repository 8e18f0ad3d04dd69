/*
 * Copies what the override pass drew into the cameras' own view targets. It first walks the
 * cameras and pairs each target with its product and the kind of conversion, preparing pipelines
 * on the way, and then records all pairs in one GPU pass. Cameras with nothing to resolve are
 * skipped one by one, and a frame without any pair submits nothing.
 */
#include "batch_renderer.hpp"

#include <basic_render/multi_view/camera.hpp>
#include <basic_render/overrides/mode.hpp>
#include <basic_render/resolve.hpp>
#include <basic_render/systems.hpp>

#include <render_platform/render/camera.hpp>
#include <render_platform/render/render_assets.hpp>
#include <render_platform/render/render_device.hpp>

#include <render_platform/app/query.hpp>

#include <vector>

namespace basic_render::resolve {
namespace app = render_platform::app;
namespace rr = render_platform::render;
namespace gpu = render_platform::gpu;
using overrides::CameraRenderMode;

void post_resolve_pass(app::World& world) {
    if (!world.contains_resource<PostResolvePassPipeline>() || !world.contains_resource<detail::BatchRenderer>()) return;
    const auto* images = world.get_resource<app::Assets<rr::Image>>();
    if (images == nullptr) return;
    auto& pipeline = world.resource_mut<PostResolvePassPipeline>().bypass_change_detection();
    auto& store = world.resource_mut<rr::RenderAssets>().bypass_change_detection();
    const auto& renderer = world.resource<detail::BatchRenderer>();
    // Borrows its images from the store and the renderer, so the pointers serve only within this
    // call.
    struct Resolve {
        ResolveKind kind;
        const gpu::Image* product;
        const gpu::Image* target;
    };
    std::vector<Resolve> resolves;
    for (auto [entity, camera, mode, pass, key, batch] :
         world.query<app::Entity, const rr::Camera, const CameraRenderMode, const overrides::types::OverridePass, const ViewResolveKey,
                     app::Opt<const multi_view::camera::ExtractedBatchCamera>>()) {
        const auto* view_target = std::get_if<rr::ImageTarget>(&camera.target);
        // Only an active camera that renders to an image takes part, and a pass size with a zero
        // side means there is no picture to copy.
        if (!camera.is_active || view_target == nullptr || pass.size[0] == 0 || pass.size[1] == 0) continue;
        const gpu::Image* target = store.image(*images, view_target->image.id());
        if (target == nullptr) continue;
        // The kind starts as `rgba`, which the `Rgb` case relies on; the other cases that reach
        // the list replace it.
        Resolve resolve{ResolveKind::rgba, nullptr, target};
        switch (mode) {
            case CameraRenderMode::Segmentation:
                // Key 0 selects the colourful variant and key 1 the plain one; with a larger key
                // the target is left alone.
                if (key.value > 1) continue;
                resolve.kind = key.value == 0 ? ResolveKind::segmentation_colorful : ResolveKind::segmentation;
                resolve.product = pass.target ? store.image(*images, pass.target->id()) : nullptr;
                break;
            case CameraRenderMode::Depth:
                resolve.kind = ResolveKind::depth;
                // Depth comes from the renderer, looked up by camera entity, while the other modes
                // find their product through the pass's target.
                resolve.product = renderer.override_depth(entity);
                break;
            case CameraRenderMode::Rgb:
                // Only a batch camera's colour lives in an override image.
                if (batch == nullptr) continue;
                resolve.product = pass.target ? store.image(*images, pass.target->id()) : nullptr;
                break;
            case CameraRenderMode::RgbDepth:
                // `RgbDepth` views are not resolved, so their view target keeps what it had.
                continue;
        }
        // A product can be missing because the pass has no target or its image is not available;
        // skipping it here lets the recording below dereference both pointers.
        if (resolve.product == nullptr) continue;
        // Has to happen before recording: `record` draws nothing for a format that has no
        // pipelines yet.
        pipeline.prepare(target->format());
        resolves.push_back(resolve);
    }
    // Leaves before a GPU frame is begun, so an idle frame costs no submission.
    if (resolves.empty()) return;
    gpu::GpuContext& context = *world.resource<rr::RenderDevice>().context;
    gpu::Frame frame = context.begin_frame();
    frame.add_pass("Post Resolve Pass", [&](gpu::CommandRecorder& commands) {
        for (const Resolve& resolve : resolves) pipeline.record(commands, resolve.kind, *resolve.product, *resolve.target);
    });
    context.submit(frame);
    context.poll(true);
}

}  // namespace basic_render::resolve
