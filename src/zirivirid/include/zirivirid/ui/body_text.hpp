#pragma once

// The panels' text size: the proportional font at 13 points (or the size
// given) in the current GUI window, until the scope ends.

#include <imgui.h>
#include <imgui_internal.h>

namespace zirivirid::ui {

inline constexpr float kBodyTextSize = 13.0f;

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

}  // namespace zirivirid::ui
