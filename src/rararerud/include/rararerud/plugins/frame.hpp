#pragma once

// A world's step count and the costs of its latest steps.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace rararerud::plugins::frame {

struct FrameData {
    static constexpr std::string_view kTypeName = "rararerud::plugins::frame::FrameData";
    /// Costs kept for the mean.
    static constexpr std::size_t kWindow = 60;

    /// Seconds of the latest steps: a ring of at most `kWindow`, reserved on
    /// the first step so that later steps allocate nothing.
    std::vector<float> frame_costs;
    /// Where the next cost goes once the ring is full.
    std::size_t next_cost = 0;
    /// Set while a step's stage graph runs.
    std::optional<std::chrono::steady_clock::time_point> frame_start;
    std::uint32_t frame_count = 0;
    float last_frame_cost = 0.0f;
    float mean_frame_cost = 0.0f;

    /// Adds `cost` (seconds) to the window, dropping the oldest beyond 60.
    void update_frame_cost(float cost);
};

}  // namespace rararerud::plugins::frame
