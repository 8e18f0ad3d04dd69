// The five passes of the global illumination before its rays (depth
// pyramid, surface tags, reprojection, mirror compaction, dispatch
// arguments) on lavapipe with 16 threads, for a 1280 x 720 view at scale 2
// and a 256 x 144 one: each pass recorded alone in a frame, submitted and
// waited for, its mean wall time over the frames; then all five in one
// frame. The inputs: a depth ramp with a sky band, a G-buffer of mixed
// materials, last frame's colour. The machine's load is printed with the
// times, as it moves them.
//
//   ssgi_pre_ray_bench [--frames F]

#include "test_support/ssgi_pre_ray_passes.hpp"

#include "app_frames.hpp"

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
#include <vector>

namespace {

namespace gpu = render_platform::gpu;
namespace ssgi = render_toolkit::ssgi;
using ssgi::testing::PreRayPasses;
using ssgi::testing::PreRayView;
using Record = std::function<void(gpu::CommandRecorder&)>;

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

double mean_ms(gpu::GpuContext& context, const Record& record, int frames) {
    using Clock = std::chrono::steady_clock;
    const auto frame = [&] {
        gpu::Frame f = context.begin_frame();
        f.add_pass("ssgi_pre_ray", record);
        context.submit(f);
        context.poll(true);
    };
    for (int i = 0; i < 3; ++i) frame();
    const auto start = Clock::now();
    for (int i = 0; i < frames; ++i) frame();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count() / frames;
}

}  // namespace

int main(int argc, char** argv) {
    const std::optional<int> frames = bench_support::frames_argument(argc, argv, 20, "ssgi_pre_ray_bench");
    if (!frames) return 2;
    // lavapipe's compute threads; an explicit setting wins.
    setenv("LP_NUM_THREADS", "16", 0);
    const std::unique_ptr<gpu::GpuContext> context = gpu::GpuContext::create();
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
        double load[1] = {0.0};
        getloadavg(load, 1);
        fmt::print(
            "{} x {} at scale {}: depth pyramid {:.2f} ms, surface tags {:.2f} ms, reprojection {:.2f} ms, compaction {:.2f} ms, "
            "indirect arguments {:.2f} ms; all five in one frame {:.2f} ms; an empty frame {:.2f} ms (load {:.1f})\n",
            size.width, size.height, size.scale, pyramid, tags, reprojection, compaction, arguments, all, empty, load[0]);
    }
    return 0;
}
