#pragma once

// Text in the panels: the body text size, and labels formatted into a
// reused buffer (only texts longer than its inline storage reach the heap).

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <iterator>
#include <string_view>
#include <utility>

namespace zirivirid::ui {

inline constexpr float kBodyTextSize = 13.0f;

/// The proportional font at 13 points (or the size given) in the current
/// GUI window, until the scope ends.
class BodyTextScope {
public:
    explicit BodyTextScope(float points = kBodyTextSize) : previous_(ImGui::GetCurrentWindow()->FontWindowScale) {
        ImGui::SetWindowFontScale(previous_ * points / ImGui::GetFontSize());
    }
    ~BodyTextScope() { ImGui::SetWindowFontScale(previous_); }
    BodyTextScope(const BodyTextScope&) = delete;
    BodyTextScope& operator=(const BodyTextScope&) = delete;

private:
    float previous_;
};

/// A label text built in place.
using Label = fmt::memory_buffer;

/// `out` cleared and filled with the formatted text, terminated for the GUI.
template <class... Args>
const char* format_label(Label& out, fmt::format_string<Args...> format, Args&&... args) {
    out.clear();
    fmt::format_to(std::back_inserter(out), format, std::forward<Args>(args)...);
    out.push_back('\0');
    return out.data();
}

inline void text(std::string_view shown) { ImGui::TextUnformatted(shown.data(), shown.data() + shown.size()); }

/// A label that wraps at the right edge of its column or window.
inline void wrapped_text(std::string_view shown) {
    ImGui::PushTextWrapPos(0.0f);
    text(shown);
    ImGui::PopTextWrapPos();
}

}  // namespace zirivirid::ui
