/*
 * Draws the plot straight onto the window's draw list and formats its axis marks. line_plot walks
 * the chosen metrics twice: first to find the range of times and values, then to draw the lines in
 * the scale those ranges give. Between the two it measures the value labels, because their width
 * decides where the plot area starts. It keeps nothing between calls, so the view follows the
 * samples present in that frame.
 */
#include <render_toolkit/ui/profiler/line_plot.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace render_toolkit::ui::profiler {

namespace {

using Clock = std::chrono::steady_clock;

// Marks per axis, both ends included.
constexpr int kMarks = 5;
constexpr float kLineThickness = 2.0f;
constexpr float kLegendLine = 12.0f;
constexpr std::array<ImU32, 6> kColours{IM_COL32(255, 170, 0, 255), IM_COL32(0, 200, 255, 255), IM_COL32(255, 60, 160, 255),
                                        IM_COL32(120, 230, 60, 255), IM_COL32(200, 130, 255, 255), IM_COL32(255, 255, 90, 255)};

// Starts with the ends crossed, so the first value added becomes both of them and an empty range
// is known by min > max.
struct Range {
    double min = std::numeric_limits<double>::infinity();
    double max = -std::numeric_limits<double>::infinity();

    // A NaN changes neither end, since comparisons with it are false.
    void add(double v) {
        min = std::min(min, v);
        max = std::max(max, v);
    }
    /// A range of some width: empty gives `fallback`, a single value a unit around it.
    Range fitted(Range fallback) const {
        if (!(min <= max)) return fallback;
        // Equal ends would make to_screen divide by zero; a lone 3 gives 2.5 to 3.5.
        if (min == max) return {min - 0.5, max + 0.5};
        return *this;
    }
    // Mark 0 is min and mark 4 is max; from 0 to 10, mark 1 is 2.5.
    double at(int mark) const { return min + (max - min) * mark / (kMarks - 1); }
};

double age(Clock::time_point now, Clock::time_point at) { return std::chrono::duration<double>(now - at).count(); }

/// Writes `text` into `buffer` (cut to fit) and returns it terminated.
template <std::size_t N>
const char* terminated(std::array<char, N>& buffer, const std::string& text) {
    // One byte is kept for the terminator, so a 64-byte buffer shows at most 63 characters.
    const std::size_t length = std::min(text.size(), N - 1);
    std::copy_n(text.data(), length, buffer.data());
    buffer[length] = '\0';
    return buffer.data();
}

}  // namespace

std::string value_label(double value, ValueAxis axis) {
    const int decimals = static_cast<int>(std::min<std::uint32_t>(axis.decimals, 10));
    if (!axis.e_notation) return fmt::format("{:.{}f}", value, decimals);
    std::string text = fmt::format("{:.{}e}", value, decimals);
    // fmt writes e-01 and e+02 where the plot writes e-1 and e2.
    const std::size_t e = text.find('e');
    // Infinity and NaN are written without an exponent.
    if (e == std::string::npos) return text;
    // Steps over the sign and the leading zeros but leaves the last digit: 5.000e-01 becomes
    // 5.000e-1, and 0.00e+00 becomes 0.00e0.
    std::size_t digits = e + 1;
    std::string exponent;
    if (text[digits] == '-') exponent = "-";
    if (text[digits] == '-' || text[digits] == '+') ++digits;
    while (digits + 1 < text.size() && text[digits] == '0') ++digits;
    return text.substr(0, e + 1) + exponent + text.substr(digits);
}

std::string time_label(double seconds) { return fmt::format("{:.2f}s", seconds); }

// The colours repeat after six lines, so index 6 has the colour of index 0.
ImU32 line_colour(std::size_t index) noexcept { return kColours[index % kColours.size()]; }

void line_plot(const char* id, const std::set<std::string>& metrics, const std::map<std::string, SampleRing, std::less<>>& history,
               Clock::time_point now, ValueAxis axis, float height) {
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    // InvisibleButton does not accept a size of zero.
    const ImVec2 size(std::max(ImGui::GetContentRegionAvail().x, 1.0f), std::max(height, 1.0f));
    // Reserves the plot's space in the layout before the visibility test, so a plot scrolled out
    // of view still takes its height.
    ImGui::InvisibleButton(id, size);
    if (!ImGui::IsItemVisible()) return;

    Range time;
    Range values;
    for (const std::string& path : metrics) {
        const auto found = history.find(path);
        if (found == history.end()) continue;
        const SampleRing& ring = found->second;
        for (std::size_t i = 0; i < ring.size(); ++i) {
            // Ages are negated so that time runs to the right: a sample 1.5 s old lies at -1.5.
            time.add(-age(now, ring[i].at));
            values.add(ring[i].value);
        }
    }
    time = time.fitted({-1.0, 0.0});
    values = values.fitted({0.0, 1.0});

    // Shared by all labels: each call to terminated overwrites the text of the one before, so a
    // label must be measured and drawn before the next is made.
    std::array<char, 64> label{};
    float label_width = 0.0f;
    for (int mark = 0; mark < kMarks; ++mark) {
        // The widest value label sets the left margin.
        label_width = std::max(label_width, ImGui::CalcTextSize(terminated(label, value_label(values.at(mark), axis))).x);
    }
    const ImGuiStyle& style = ImGui::GetStyle();
    const float text_height = ImGui::GetTextLineHeight();
    // Half a text line is left above the plot because the top value label is centred on its grid
    // line.
    const ImVec2 min(origin.x + label_width + style.ItemInnerSpacing.x, origin.y + 0.5f * text_height);
    // Half a time label is left on the right, as the last one is centred on the plot's edge; the
    // time labels take the line below.
    const ImVec2 max(origin.x + size.x - 0.5f * ImGui::CalcTextSize(terminated(label, time_label(0.0))).x,
                     origin.y + size.y - text_height - style.ItemInnerSpacing.y);
    if (max.x <= min.x || max.y <= min.y) return;
    const auto to_screen = [&](double t, double v) {
        // Screen y grows downwards, so the smallest value maps to max.y and the largest to min.y.
        return ImVec2(min.x + static_cast<float>((t - time.min) / (time.max - time.min)) * (max.x - min.x),
                      max.y - static_cast<float>((v - values.min) / (values.max - values.min)) * (max.y - min.y));
    };

    ImDrawList* painter = ImGui::GetWindowDrawList();
    painter->AddRectFilled(min, max, ImGui::GetColorU32(ImGuiCol_FrameBg));
    const ImU32 grid = ImGui::GetColorU32(ImGuiCol_Border);
    const ImU32 text = ImGui::GetColorU32(ImGuiCol_Text);
    for (int mark = 0; mark < kMarks; ++mark) {
        const ImVec2 value_at = to_screen(time.min, values.at(mark));
        painter->AddLine(ImVec2(min.x, value_at.y), ImVec2(max.x, value_at.y), grid);
        const char* value_text = terminated(label, value_label(values.at(mark), axis));
        const ImVec2 value_size = ImGui::CalcTextSize(value_text);
        // Right-aligned against the plot and centred on its grid line.
        painter->AddText(ImVec2(min.x - style.ItemInnerSpacing.x - value_size.x, value_at.y - 0.5f * value_size.y), text, value_text);
        const ImVec2 time_at = to_screen(time.at(mark), values.min);
        painter->AddLine(ImVec2(time_at.x, min.y), ImVec2(time_at.x, max.y), grid);
        const char* time_text = terminated(label, time_label(time.at(mark)));
        const ImVec2 time_size = ImGui::CalcTextSize(time_text);
        painter->AddText(ImVec2(time_at.x - 0.5f * time_size.x, max.y + style.ItemInnerSpacing.y), text, time_text);
    }

    painter->PushClipRect(min, max, true);
    // Counts only the metrics that have a ring: if the second of three has none, the third takes
    // the second colour.
    std::size_t line = 0;
    float legend_y = min.y + style.ItemInnerSpacing.y;
    for (const std::string& path : metrics) {
        const auto found = history.find(path);
        if (found == history.end()) continue;
        const SampleRing& ring = found->second;
        const ImU32 colour = line_colour(line++);
        // A segment needs two samples, so a ring with one adds only its legend entry.
        for (std::size_t i = 1; i < ring.size(); ++i) {
            painter->AddLine(to_screen(-age(now, ring[i - 1].at), ring[i - 1].value), to_screen(-age(now, ring[i].at), ring[i].value),
                             colour, kLineThickness);
        }
        // The legend: a short stroke of the line's colour before its path.
        const ImVec2 name_size = ImGui::CalcTextSize(path.c_str());
        // Names end at the same right edge, so each stroke starts where its own name's width puts
        // it.
        const float name_x = max.x - style.ItemInnerSpacing.x - name_size.x;
        const float stroke_y = legend_y + 0.5f * name_size.y;
        painter->AddLine(ImVec2(name_x - style.ItemInnerSpacing.x - kLegendLine, stroke_y), ImVec2(name_x - style.ItemInnerSpacing.x, stroke_y),
                         colour, kLineThickness);
        painter->AddText(ImVec2(name_x, legend_y), text, path.c_str());
        legend_y += name_size.y;
    }
    painter->PopClipRect();
}

}  // namespace render_toolkit::ui::profiler
