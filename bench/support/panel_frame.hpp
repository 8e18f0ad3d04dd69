#pragma once

// One frame of a GUI panel in a Dear ImGui context without a window: the
// panel fills the 800 by 600 display, and the frame is rendered.

#include <benchmark/benchmark.h>

#include <imgui.h>

namespace bench {

template <class Body>
void panel_frame(Body&& body) {
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
    ImGui::SetNextWindowSize(ImVec2(800.0f, 600.0f));
    ImGui::Begin("panel", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
    body();
    ImGui::End();
    ImGui::Render();
    benchmark::DoNotOptimize(ImGui::GetDrawData()->TotalVtxCount);
}

}  // namespace bench
