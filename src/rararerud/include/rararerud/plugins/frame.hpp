#pragma once

// A world's step count and the costs of its latest steps.

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string_view>

namespace rararerud::plugins::frame {

struct FrameData {
    static constexpr std::string_view kTypeName = "rararerud::plugins::frame::FrameData";
    /// Costs kept for the mean.
    static constexpr std::size_t kWindow = 60;

    /// Seconds, oldest first.
    std::deque<float> frame_costs;
    /// Set while a step's stage graph runs.
    std::optional<std::chrono::steady_clock::time_point> frame_start;
    std::uint32_t frame_count = 0;
    float last_frame_cost = 0.0f;
    float mean_frame_cost = 0.0f;

    /// Adds `cost` (seconds) to the window, dropping the oldest beyond 60.
    void update_frame_cost(float cost);
};

}  // namespace rararerud::plugins::frame
