// One environment prefilter run of a 1024 × 512 panorama on lavapipe with
// 16 threads (LP_NUM_THREADS, unless set), step by step: the intermediate cube
// with its mip chain, the diffuse convolution, and each specular level; then
// the whole run in one frame. Each step is submitted alone and waited for.
// The load average at the start is reported as a counter.

#include <render_toolkit/env_prefilter/prefilter_run.hpp>

#include <render_platform/gpu/context.hpp>
#include <render_platform/gpu/frame.hpp>

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace {

namespace gpu = render_platform::gpu;
namespace env = render_toolkit::env_prefilter;

constexpr std::uint32_t kWidth = 1024;
constexpr std::uint32_t kHeight = 512;

struct Rig {
    std::unique_ptr<gpu::GpuContext> context;
    env::EnvPrefilterPipelines pipelines;
    gpu::Sampler sampler;
    env::PrefilterImages images;

    Rig() {
        setenv("LP_NUM_THREADS", "16", 0);
        context = gpu::GpuContext::create();
        pipelines = env::queue_env_prefilter_pipelines(*context);
        context->pipelines().process();
        sampler = env::create_env_prefilter_sampler(*context);
        // A sky brightening towards the zenith over a dim ground.
        std::vector<float> texels;
        texels.reserve(std::size_t{kWidth} * kHeight * 4);
        for (std::uint32_t y = 0; y < kHeight; ++y) {
            const float elevation = 0.5f - (y + 0.5f) / kHeight;
            for (std::uint32_t x = 0; x < kWidth; ++x) {
                const float glow = 1.0f + std::sin(6.2831853f * x / kWidth);
                if (elevation > 0) {
                    texels.insert(texels.end(), {0.3f + elevation * glow, 0.5f + elevation, 1.0f + 2 * elevation, 1.0f});
                } else {
                    texels.insert(texels.end(), {0.15f, 0.12f, 0.1f, 1.0f});
                }
            }
        }
        images.source = context->create_image({"bench_panorama", kWidth, kHeight, 1, 1, gpu::Format::rgba32_float, gpu::ImageKind::d2,
                                               gpu::ImageUsage::sampled | gpu::ImageUsage::copy_dst});
        context->write_image(images.source, 0, std::as_bytes(std::span(texels)));
        const gpu::ImageUsage targets = gpu::ImageUsage::sampled | gpu::ImageUsage::storage;
        images.diffuse = context->create_image(
            {"bench_diffuse", env::DIFFUSE_SIZE, env::DIFFUSE_SIZE, 6, 1, gpu::Format::rgba16_float, gpu::ImageKind::cube, targets});
        images.specular = context->create_image({"bench_specular", env::SPECULAR_SIZE, env::SPECULAR_SIZE, 6, env::SPECULAR_LEVELS,
                                                 gpu::Format::rgba16_float, gpu::ImageKind::cube, targets});
    }

    /// Records `step` into a frame of its own and waits for it; its wall time in seconds.
    double timed(const std::function<void(gpu::Frame&)>& step) {
        const auto start = std::chrono::steady_clock::now();
        {
            gpu::Frame frame = context->begin_frame();
            step(frame);
            context->submit(frame);
        }
        context->poll(true);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
};

Rig& rig() {
    static Rig instance;
    return instance;
}

double load_average() {
    double load = 0.0;
    return getloadavg(&load, 1) == 1 ? load : -1.0;
}

// range(0): 0 the intermediate cube and its mips, 1 the diffuse cube, 2 + m specular level m.
void BM_PrefilterStep(benchmark::State& state) {
    Rig& r = rig();
    const auto step = static_cast<std::uint32_t>(state.range(0));
    state.counters["load"] = load_average();
    for (auto _ : state) {
        env::PrefilterRun run(*r.context, r.pipelines, r.sampler, r.images);
        const double intermediate = r.timed([&](gpu::Frame& frame) { run.record_intermediate(frame); });
        if (step == 0) {
            state.SetIterationTime(intermediate);
        } else if (step == 1) {
            state.SetIterationTime(r.timed([&](gpu::Frame& frame) { run.record_diffuse(frame); }));
        } else {
            state.SetIterationTime(r.timed([&](gpu::Frame& frame) { run.record_specular(frame, step - 2); }));
        }
    }
}

void BM_PrefilterWholeRun(benchmark::State& state) {
    Rig& r = rig();
    state.counters["load"] = load_average();
    for (auto _ : state) {
        state.SetIterationTime(r.timed([&](gpu::Frame& frame) {
            env::PrefilterRun(*r.context, r.pipelines, r.sampler, r.images).record(frame);
        }));
    }
}

}  // namespace

BENCHMARK(BM_PrefilterStep)->DenseRange(0, 1 + env::SPECULAR_LEVELS)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();
BENCHMARK(BM_PrefilterWholeRun)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

BENCHMARK_MAIN();
