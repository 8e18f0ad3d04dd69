#pragma once

// A multi-line plot on Dear ImGui's draw list: one line per metric through
// (minus the sample's age in seconds, value), a legend in the upper right
// corner and labelled axes, the view fitted to the data in every frame.

#include <render_toolkit/ui/profiler/draw_cache.hpp>

#include <imgui.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <set>
#include <span>
#include <string>

namespace render_toolkit::ui::profiler {

/// How the value axis writes its marks.
struct ValueAxis {
    std::uint32_t decimals = 2;
    bool e_notation = false;
};

/// A value-axis mark: `decimals` digits after the point, in scientific
/// notation as 5.000e-1 (no plus sign, no padded exponent) when asked.
std::string value_label(double value, ValueAxis axis);
/// A time-axis mark: two digits after the point and "s", as in -1.50s.
std::string time_label(double seconds);

/// The colour of the plot's `index`-th line.
ImU32 line_colour(std::size_t index) noexcept;

/// Draws the plot `id` across the available width, `height` high, with a
/// line for each of `metrics` that has a ring in `history`, in path order;
/// ages are measured from `now`.
void line_plot(const char* id, const std::set<std::string>& metrics, const std::map<std::string, SampleRing, std::less<>>& history,
               std::chrono::steady_clock::time_point now, ValueAxis axis, float height);

}  // namespace render_toolkit::ui::profiler
