#pragma once

// A Dear ImGui context of a test's own, without a window: display sized,
// font atlas built and no imgui.ini written beside the test.

#include <imgui.h>

namespace vorrik_utils::testing {

class HeadlessImGui {
public:
    HeadlessImGui(float width, float height) : context_(ImGui::CreateContext()) {
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(width, height);
        io.DeltaTime = 1.0f / 60.0f;
        io.IniFilename = nullptr;
        unsigned char* pixels = nullptr;
        int atlas_width = 0;
        int atlas_height = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &atlas_width, &atlas_height);
    }
    ~HeadlessImGui() { ImGui::DestroyContext(context_); }
    HeadlessImGui(const HeadlessImGui&) = delete;
    HeadlessImGui& operator=(const HeadlessImGui&) = delete;

    ImGuiContext* get() const noexcept { return context_; }

private:
    ImGuiContext* context_;
};

}  // namespace vorrik_utils::testing
