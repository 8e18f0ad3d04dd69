#pragma once

// The GPU pass benchmarks' shared part: the mean wall time of one recorded
// frame, submitted and waited for, after three warm-up frames.

#include <render_platform/gpu/context.hpp>
#include <render_platform/gpu/frame.hpp>

#include <chrono>
#include <functional>
#include <string_view>

namespace bench_support {

using PassRecord = std::function<void(render_platform::gpu::CommandRecorder&)>;

/// Records `record` as the one pass `label` of a frame `frames` times; returns the mean in ms.
inline double mean_recorded_frame_ms(render_platform::gpu::GpuContext& context, std::string_view label, const PassRecord& record,
                                     int frames) {
    using Clock = std::chrono::steady_clock;
    const auto frame = [&] {
        render_platform::gpu::Frame f = context.begin_frame();
        f.add_pass(label, record);
        context.submit(f);
        context.poll(true);
    };
    for (int i = 0; i < 3; ++i) frame();
    const auto start = Clock::now();
    for (int i = 0; i < frames; ++i) frame();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count() / frames;
}

}  // namespace bench_support
