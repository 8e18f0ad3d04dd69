// The five passes of the global illumination before its rays (depth
// pyramid, surface tags, reprojection, mirror compaction, dispatch
// arguments) on lavapipe with 16 threads, for a 1280 x 720 view at scale 2
// and a 256 x 144 one: each pass recorded alone in a frame, submitted and
// waited for, its mean wall time over the frames; then all five in one
// frame. The inputs: a depth ramp with a sky band, a G-buffer of mixed
// materials, last frame's colour. The machine's load is printed with the
// times, as it moves them.
//
// Beside them, the per-frame preparation of a deferred HDR camera of that
// size with the effect, as its frame runs it (the render-world systems from
// the views' sync to the shared bindings, then the view's bind groups over
// what its last view frame handed the effect's node): in a steady frame,
// where everything is kept from the frame before, with the allocations it
// made; and in the camera's first frame, where its entry is new and its
// textures, buffers, records and groups are all made.
//
//   ssgi_pre_ray_bench [--frames F]

#include "test_support/ssgi_camera.hpp"
#include "test_support/ssgi_pre_ray_passes.hpp"

#include "allocation_counter.hpp"
#include "app_frames.hpp"
#include "recorded_frames.hpp"

#include <render_toolkit/deferred/deferred_lighting.hpp>
#include <render_toolkit/ssgi/bind_groups.hpp>
#include <render_toolkit/ssgi/frame_preparation.hpp>
#include <render_toolkit/ssgi/ssgi_plugin.hpp>

#include <render_platform/render/camera.hpp>
#include <render_platform/render/image.hpp>
#include <render_platform/render/render_plugin.hpp>
#include <render_platform/render/view_nodes.hpp>

#include <render_platform/app/app.hpp>
#include <render_platform/app/assets.hpp>
#include <render_platform/app/transform.hpp>
#include <render_platform/app/visibility.hpp>

#include <render_platform/gpu/context.hpp>
#include <render_platform/gpu/frame.hpp>

#include <Eigen/Core>
#include <fmt/format.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

namespace app = render_platform::app;
namespace gpu = render_platform::gpu;
namespace render = render_platform::render;
namespace ssgi = render_toolkit::ssgi;
using Clock = std::chrono::steady_clock;
using ssgi::testing::PreRayPasses;
using ssgi::testing::PreRayView;

void fill_inputs(gpu::GpuContext& context, const PreRayView& v) {
    const std::size_t n = std::size_t{v.target_width} * v.target_height;
    std::vector<float> depth(n);
    std::vector<std::array<std::uint32_t, 4>> gbuffer(n);
    std::vector<Eigen::half> previous(n * 4);
    for (std::uint32_t y = 0; y < v.target_height; ++y) {
        for (std::uint32_t x = 0; x < v.target_width; ++x) {
            const std::size_t i = std::size_t{y} * v.target_width + x;
            depth[i] = y < v.target_height / 5 ? 0.0f : 0.01f + 0.5f * float(y) / float(v.target_height);
            const std::uint32_t roughness = (x / 16) % 3 == 0 ? 0 : (x * 5 + y) % 256;
            const std::uint32_t metallic = (y / 16) % 2 == 0 ? 255 : 0;
            gbuffer[i] = {0x808080u | (roughness << 24), 0u, metallic | (1u << 24), (16383u << 15) | 16383u};
            for (int c = 0; c < 4; ++c) previous[i * 4 + c] = Eigen::half(float((x + y + c) % 7) * 0.25f);
        }
    }
    context.write_image(v.depth, 0, std::as_bytes(std::span(depth)));
    context.write_image(v.gbuffer, 0, std::as_bytes(std::span(gbuffer)));
    context.write_image(v.previous_radiance, 0, std::as_bytes(std::span(previous)));
}

double mean_ms(gpu::GpuContext& context, const bench_support::PassRecord& record, int frames) {
    return bench_support::mean_recorded_frame_ms(context, "ssgi_pre_ray", record, frames);
}

double ms_since(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

// One kind of frame's preparation, means over the frames: its time in ms
// (the bind groups a part of it), its allocations and the descriptor sets it built.
struct PreparationTimes {
    double ms = 0.0, groups_ms = 0.0, allocations = 0.0, sets_built = 0.0;
};

// An application whose one camera, of the given size, draws an empty scene
// lit deferred with the effect.
class PreparedCamera {
public:
    PreparedCamera(std::shared_ptr<gpu::GpuContext> context, std::uint32_t width, std::uint32_t height) : context_(std::move(context)) {
        render::RenderPlugin plugin;
        plugin.context = context_;
        application_.add_plugins(app::TransformPlugin(), app::VisibilityPlugin(), std::move(plugin));
        application_.add_plugins(render_toolkit::deferred::DeferredPbrLightingPlugin(), ssgi::ScreenSpaceGiPlugin());
        app::World& w = application_.world();
        auto& images = w.resource_mut<app::Assets<render::Image>>().bypass_change_detection();
        render::Camera camera;
        camera.target = render::ImageTarget{images.add(render::Image::target(width, height, render::TextureFormat::rgba16_float))};
        camera_ = w.spawn(std::move(camera), render::Camera3d{}, app::Transform());
        ssgi::testing::insert_ssgi_inputs(w, camera_);
        w.resource_mut<render::ViewNodes>().bypass_change_detection().add(
            render::ViewNode{"ssgi_bench_view_frame", render::ViewPhase::after_prepass, ssgi::kScreenSpaceGiNodeOrder + 1,
                             [this](const render::ViewNodeContext& node) { seen_ = ssgi::testing::ViewFrameCopy(node); }});
        application_.finish();
        for (int i = 0; i < 3; ++i) application_.update();
    }

    /// A steady frame's preparation, after a frame of the application.
    PreparationTimes steady(int frames) {
        return measured(frames, [&] { application_.update(); }, [] {});
    }

    /// A camera's first frame: its entry dropped before, a frame of the
    /// application after, so that the binding cache lets the dropped
    /// resources go.
    PreparationTimes first(int frames) {
        auto& views = *application_.world().resource<ssgi::SsgiViews>().views;
        std::uint64_t pyramid = 0;
        return measured(
            frames,
            [&] {
                pyramid = views.at(camera_.to_bits()).resources->texture(ssgi::SsgiTexture::hierarchical_depth).id();
                views.erase(camera_.to_bits());
            },
            [&] {
                if (views.at(camera_.to_bits()).resources->texture(ssgi::SsgiTexture::hierarchical_depth).id() == pyramid) {
                    throw std::logic_error("a first frame kept the last frame's depth pyramid");
                }
                application_.update();
            });
    }

private:
    template <class Before, class After>
    PreparationTimes measured(int frames, Before before, After after) {
        PreparationTimes t;
        const gpu::BindingCache& cache = context_->bindings();
        for (int f = 0; f < frames; ++f) {
            before();
            const std::size_t sets = cache.sets_built();
            double groups_ms = 0.0;
            const auto start = Clock::now();
            const std::size_t allocations = bench::count_allocations([&] { groups_ms = prepare(); });
            t.ms += ms_since(start);
            t.groups_ms += groups_ms;
            t.allocations += static_cast<double>(allocations);
            t.sets_built += static_cast<double>(cache.sets_built() - sets);
            after();
        }
        for (double* mean : {&t.ms, &t.groups_ms, &t.allocations, &t.sets_built}) *mean /= frames;
        return t;
    }

    // One frame's preparation; returns the time of its bind groups.
    double prepare() {
        app::World& w = application_.world();
        ssgi::sync_ssgi_views(w);
        ssgi::extract_ssgi_data(w);
        ssgi::prepare_ssgi_data(w);
        ssgi::prepare_sample_data(w);
        ssgi::prepare_screen_space_buffer(w);
        ssgi::share_ssgi_bindings(w);
        const auto start = Clock::now();
        ssgi::SsgiView& view = w.resource<ssgi::SsgiViews>().views->at(camera_.to_bits());
        view.bind_groups = ssgi::prepare_screen_space_gi_bind_group(*context_, w.resource<ssgi::ScreenSpaceGiPipelines>(),
                                                                    *w.resource<ssgi::SsgiSharedBindingsResource>().shared, view, seen_.uniforms,
                                                                    seen_.textures(), seen_.viewport_origin);
        if (!view.bind_groups) throw std::logic_error("the benchmark camera got no SSGI bind groups");
        return ms_since(start);
    }

    std::shared_ptr<gpu::GpuContext> context_;
    app::App application_;
    app::Entity camera_;
    ssgi::testing::ViewFrameCopy seen_;
};

}  // namespace

int main(int argc, char** argv) {
    const std::optional<int> frames = bench_support::frames_argument(argc, argv, 20, "ssgi_pre_ray_bench");
    if (!frames) return 2;
    // lavapipe's compute threads; an explicit setting wins.
    setenv("LP_NUM_THREADS", "16", 0);
    const std::shared_ptr<gpu::GpuContext> context = gpu::GpuContext::create();
    PreRayPasses passes(*context);
    if (!passes.failures().empty()) {
        fmt::print(stderr, "{}", passes.failures());
        return 1;
    }
    struct Size {
        std::uint32_t width, height, scale;
    };
    for (const Size size : {Size{1280, 720, 2}, Size{256, 144, 2}}) {
        const PreRayView v = passes.view(size.width, size.height, size.width, size.height);
        fill_inputs(*context, v);
        ssgi::SsgiSettings settings;
        settings.resolution_scale = size.scale;
        const auto w = float(size.width), h = float(size.height);
        settings.target = settings.viewport = Eigen::Vector4f(w, h, 1.0f / w, 1.0f / h);
        ssgi::SsgiViewRecord view;
        view.viewport = Eigen::Vector4f(0.0f, 0.0f, w, h);
        ssgi::SampleData sample;
        sample.subframe_offset = Eigen::Vector2f(1.0f, 0.0f);
        passes.set_records(view, {}, sample, settings);
        // Tags first, so that compaction has something to compact.
        mean_ms(*context, [&](gpu::CommandRecorder& r) { passes.surface_tags(r, v); }, 1);

        using ssgi::testing::RayKind;
        const double pyramid = mean_ms(*context, [&](gpu::CommandRecorder& r) { passes.depth_pyramid(r, v); }, *frames);
        const double tags = mean_ms(*context, [&](gpu::CommandRecorder& r) { passes.surface_tags(r, v); }, *frames);
        const double reprojection = mean_ms(*context, [&](gpu::CommandRecorder& r) { passes.reproject(r, v); }, *frames);
        const double compaction = mean_ms(*context, [&](gpu::CommandRecorder& r) { passes.compact(r, v, RayKind::mirror); }, *frames);
        const double arguments = mean_ms(*context, [&](gpu::CommandRecorder& r) { passes.indirect_arguments(r, v); }, *frames);
        const double empty = mean_ms(*context, [](gpu::CommandRecorder&) {}, *frames);
        const double all = mean_ms(*context, [&](gpu::CommandRecorder& r) { passes.all(r, v, RayKind::mirror); }, *frames);
        PreparedCamera camera(context, size.width, size.height);
        const PreparationTimes steady = camera.steady(*frames);
        const PreparationTimes first = camera.first(*frames);
        double load[1] = {0.0};
        getloadavg(load, 1);
        fmt::print(
            "{} x {} at scale {}: depth pyramid {:.2f} ms, surface tags {:.2f} ms, reprojection {:.2f} ms, compaction {:.2f} ms, "
            "indirect arguments {:.2f} ms; all five in one frame {:.2f} ms; an empty frame {:.2f} ms (load {:.1f})\n",
            size.width, size.height, size.scale, pyramid, tags, reprojection, compaction, arguments, all, empty, load[0]);
        for (const auto& [name, t] : {std::pair("a steady frame", steady), std::pair("a camera's first frame", first)}) {
            fmt::print("  its preparation in {}: {:.3f} ms, of which bind groups {:.3f} ms; "
                       "{:.2f} allocations and {:.1f} descriptor sets built a frame\n",
                       name, t.ms, t.groups_ms, t.allocations, t.sets_built);
        }
    }
    return 0;
}
