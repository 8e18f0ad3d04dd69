// The whole frame of the global illumination on lavapipe with 16 threads,
// for a 1280 x 720 view at scale 2 and a 256 x 144 one, and the time of
// each group of passes: the five before the rays (with the three
// compactions), the mirror, glossy and diffuse sections (compaction,
// trace, spatial, temporal, history copy, bilateral pair) and the
// composite. Each group is recorded alone in a frame, submitted and waited
// for, its mean wall time over the frames; then the whole frame in one;
// then each pass of a section alone, after a frame of its section has left
// the lists and images it reads.
// The view: a floor under a perspective camera in front of a wall, of
// mixed materials, lit by last frame's colour. The machine's load is
// printed with the times, as it moves them.
//
//   ssgi_frame_bench [--frames F]

#include "test_support/ssgi_pre_ray_passes.hpp"

#include "app_frames.hpp"
#include "cpu_time.hpp"
#include "recorded_frames.hpp"

#include <render_platform/gpu/context.hpp>
#include <render_platform/gpu/frame.hpp>

#include <Eigen/Core>
#include <Eigen/LU>
#include <fmt/format.h>

#include <array>
#include <chrono>
#include <cmath>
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
using ssgi::testing::RayKind;

constexpr float kNear = 0.1f;

// A floor one unit below a camera looking down -z, and a wall four units away.
void fill_inputs(gpu::GpuContext& context, const PreRayView& v) {
    const std::size_t n = std::size_t{v.target_width} * v.target_height;
    std::vector<float> depth(n);
    std::vector<std::array<std::uint32_t, 4>> gbuffer(n);
    std::vector<Eigen::half> previous(n * 4), normals(n * 4, Eigen::half(0.0f)), motion(n * 2, Eigen::half(0.0f));
    constexpr std::uint32_t kUp = (16383u << 15) | 32767u;      // octahedral +y
    constexpr std::uint32_t kFacing = (16383u << 15) | 16383u;  // octahedral +z
    for (std::uint32_t y = 0; y < v.target_height; ++y) {
        for (std::uint32_t x = 0; x < v.target_width; ++x) {
            const std::size_t i = std::size_t{y} * v.target_width + x;
            const float dy = 1.0f - 2.0f * (float(y) + 0.5f) / float(v.target_height);
            const bool floor = dy < -0.25f;
            depth[i] = floor ? kNear * -dy : kNear / 4.0f;
            const std::uint32_t roughness = (x / 16) % 3 == 0 ? 0 : 40 + (x * 5 + y) % 200;
            const std::uint32_t metallic = (y / 16) % 4 == 0 ? 255 : 0;
            gbuffer[i] = {0x808080u | (roughness << 24), 0u, metallic | (128u << 8) | (1u << 24), floor ? kUp : kFacing};
            normals[i * 4 + (floor ? 1 : 2)] = Eigen::half(1.0f);
            for (int c = 0; c < 4; ++c) previous[i * 4 + c] = Eigen::half(float((x / 8 + y / 8 + c) % 5) * 0.25f);
        }
    }
    for (const gpu::Image* image : {&v.depth, &v.previous_depth}) context.write_image(*image, 0, std::as_bytes(std::span(depth)));
    context.write_image(v.gbuffer, 0, std::as_bytes(std::span(gbuffer)));
    context.write_image(v.previous_radiance, 0, std::as_bytes(std::span(previous)));
    context.write_image(v.prepass_normals, 0, std::as_bytes(std::span(normals)));
    context.write_image(v.motion, 0, std::as_bytes(std::span(motion)));
}

ssgi::SsgiViewRecord view_record(float w, float h) {
    ssgi::SsgiViewRecord view;
    Eigen::Matrix4f p = Eigen::Matrix4f::Zero();
    p(0, 0) = h / w;
    p(1, 1) = 1.0f;
    p(2, 3) = kNear;
    p(3, 2) = -1.0f;
    view.clip_from_view = view.clip_from_world = p;
    view.view_from_clip = view.world_from_clip = p.inverse();
    view.viewport = Eigen::Vector4f(0.0f, 0.0f, w, h);
    return view;
}

double mean_ms(gpu::GpuContext& context, const bench_support::PassRecord& record, int frames) {
    return bench_support::mean_recorded_frame_ms(context, "ssgi_frame", record, frames);
}

void copy(gpu::CommandRecorder& r, const gpu::Image& source, const gpu::Image& target) {
    r.use(source, gpu::Access::copy_src);
    r.use(target, gpu::Access::copy_dst);
    r.copy_image(source, 0, target, 0);
}

}  // namespace

int main(int argc, char** argv) {
    const std::optional<int> frames = bench_support::frames_argument(argc, argv, 10, "ssgi_frame_bench");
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
        const PreRayView v = passes.view(size.width, size.height, size.width, size.height, size.scale);
        const auto w = float(size.width), h = float(size.height);
        fill_inputs(*context, v);
        ssgi::SsgiSettings settings;
        settings.resolution_scale = size.scale;
        settings.target = settings.viewport = Eigen::Vector4f(w, h, 1.0f / w, 1.0f / h);
        ssgi::SampleData sample;
        sample.subframe_offset = Eigen::Vector2f(1.0f, 0.0f);
        passes.set_records(view_record(w, h), {}, sample, settings);

        const auto pre_ray = [&](gpu::CommandRecorder& r) {
            passes.depth_pyramid(r, v);
            passes.surface_tags(r, v);
            passes.reproject(r, v);
        };
        // A section's compaction, trace, gather, blend, history and blur.
        const auto section = [&](gpu::CommandRecorder& r, RayKind kind) {
            passes.compact(r, v, kind);
            passes.indirect_arguments(r, v);
            passes.trace(r, v, kind);
            passes.spatial(r, v, kind);
            passes.temporal(r, v, kind);
            const bool indirect = kind == RayKind::indirect;
            const gpu::Image& blended = indirect ? v.radiance : v.reflection;
            if (kind != RayKind::mirror) copy(r, blended, indirect ? v.previous_indirect : v.previous_reflection);
            const std::uint32_t first = kind == RayKind::mirror ? 6 : 4;
            passes.bilateral(r, v, kind, blended, v.temp, first);
            passes.bilateral(r, v, kind, v.temp, blended, first + 1);
        };
        const auto whole = [&](gpu::CommandRecorder& r) {
            pre_ray(r);
            for (const RayKind kind : {RayKind::mirror, RayKind::glossy, RayKind::indirect}) section(r, kind);
            passes.upsample(r, v);
        };
        // One frame first, so that every image holds what the next passes read.
        mean_ms(*context, whole, 1);
        const double before_rays = mean_ms(*context, pre_ray, *frames);
        std::array<double, 3> sections{};
        for (const RayKind kind : {RayKind::mirror, RayKind::glossy, RayKind::indirect}) {
            sections[static_cast<std::size_t>(kind)] = mean_ms(*context, [&](gpu::CommandRecorder& r) { section(r, kind); }, *frames);
        }
        const double composite = mean_ms(*context, [&](gpu::CommandRecorder& r) { passes.upsample(r, v); }, *frames);
        const double frame = mean_ms(*context, whole, *frames);
        const double empty = mean_ms(*context, [](gpu::CommandRecorder&) {}, *frames);
        double load[1] = {0.0};
        getloadavg(load, 1);
        fmt::print(
            "{} x {} at scale {}: pyramid, tags and reprojection {:.2f} ms; mirror section {:.2f} ms; glossy section {:.2f} ms; "
            "diffuse section {:.2f} ms; composite {:.2f} ms; the whole frame {:.2f} ms; an empty frame {:.2f} ms (load {:.1f})\n",
            size.width, size.height, size.scale, before_rays, sections[0], sections[1], sections[2], composite, frame, empty, load[0]);
        for (const RayKind kind : {RayKind::mirror, RayKind::glossy, RayKind::indirect}) {
            mean_ms(*context, [&](gpu::CommandRecorder& r) { section(r, kind); }, 1);
            const bool indirect = kind == RayKind::indirect;
            const gpu::Image& blended = indirect ? v.radiance : v.reflection;
            const std::uint32_t first = kind == RayKind::mirror ? 6 : 4;
            // Wall time, and the CPU time of all the driver's threads, which a loaded machine moves less.
            struct Times {
                double wall, cpu;
            };
            const auto pass = [&](const bench_support::PassRecord& record) {
                const std::int64_t cpu_start = bench::process_cpu_ns();
                const double wall = mean_ms(*context, record, *frames);
                // The mean also ran three warm-up frames.
                return Times{wall, double(bench::process_cpu_ns() - cpu_start) / 1e6 / (*frames + 3)};
            };
            const Times compaction = pass([&](gpu::CommandRecorder& r) {
                passes.compact(r, v, kind);
                passes.indirect_arguments(r, v);
            });
            const Times trace = pass([&](gpu::CommandRecorder& r) { passes.trace(r, v, kind); });
            const Times spatial = pass([&](gpu::CommandRecorder& r) { passes.spatial(r, v, kind); });
            const Times temporal = pass([&](gpu::CommandRecorder& r) { passes.temporal(r, v, kind); });
            const Times across = pass([&](gpu::CommandRecorder& r) { passes.bilateral(r, v, kind, blended, v.temp, first); });
            const Times down = pass([&](gpu::CommandRecorder& r) { passes.bilateral(r, v, kind, v.temp, blended, first + 1); });
            constexpr std::array kNames{"mirror", "glossy", "diffuse"};
            const auto both = [](Times t) { return fmt::format("{:.2f} (CPU {:.0f})", t.wall, t.cpu); };
            fmt::print("  {}: compaction {}, trace {}, spatial {}, temporal {}, bilateral {} + {} ms\n", kNames[static_cast<std::size_t>(kind)],
                       both(compaction), both(trace), both(spatial), both(temporal), both(across), both(down));
        }
    }
    return 0;
}
