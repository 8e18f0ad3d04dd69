#pragma once

// The frame benchmarks' shared parts: the `--frames F` argument and the mean
// wall time of an application's frames after its warm-up frames (pipelines,
// uploads, textures).

#include <render_platform/app/app.hpp>

#include <fmt/format.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

namespace bench_support {

/// F of `--frames F`, `fallback` without it; none (after the usage line) for anything else.
inline std::optional<int> frames_argument(int argc, char** argv, int fallback, std::string_view program) {
    int frames = fallback;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
            frames = std::atoi(argv[++i]);
        } else {
            fmt::print(stderr, "usage: {} [--frames F]\n", program);
            return std::nullopt;
        }
    }
    return frames;
}

/// Finishes the application, runs three frames, then returns the mean of `frames` more, in ms.
inline double mean_frame_ms(render_platform::app::App& application, int frames) {
    using Clock = std::chrono::steady_clock;
    application.finish();
    for (int i = 0; i < 3; ++i) application.update();
    const auto start = Clock::now();
    for (int f = 0; f < frames; ++f) application.update();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count() / frames;
}

}  // namespace bench_support
