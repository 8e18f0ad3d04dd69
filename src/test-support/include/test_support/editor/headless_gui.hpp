#pragma once

// A Dear ImGui context without a window: the font atlas is built and the
// display sized, so widgets lay out and keep their state; frames run with
// mouse input set through `ImGuiIO`. Each frame draws into one window that
// fills the display.

#include <tarquen_editor/shell_region.hpp>
#include <test_support/headless_imgui.hpp>

#include <imgui.h>

#include <utility>

namespace tarquen_editor::testing {

class HeadlessGui {
public:
    static constexpr float kWidth = 400.0f;
    static constexpr float kHeight = 300.0f;

    /// The whole display as the editor's root region.
    static ShellRegion display() { return ShellRegion::covering(ImVec2(0.0f, 0.0f), ImVec2(kWidth, kHeight)); }

    HeadlessGui() = default;
    HeadlessGui(const HeadlessGui&) = delete;
    HeadlessGui& operator=(const HeadlessGui&) = delete;

    /// One frame with the pointer at (x, y) and a button (the left one
    /// unless named) down as given.
    template <class F>
    void frame(F&& body, ImVec2 pointer = ImVec2(-1.0f, -1.0f), bool pressed = false,
               ImGuiMouseButton button = ImGuiMouseButton_Left) {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = pointer;
        for (bool& down : io.MouseDown) down = false;
        io.MouseDown[button] = pressed;
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
        ImGui::SetNextWindowSize(ImVec2(kWidth, kHeight));
        ImGui::Begin("test", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
        std::forward<F>(body)();
        ImGui::End();
        ImGui::Render();
    }

    /// A frame in which `body` opens its own windows.
    template <class F>
    void bare_frame(F&& body, ImVec2 pointer = ImVec2(-1.0f, -1.0f), bool pressed = false) {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = pointer;
        io.MouseDown[0] = pressed;
        ImGui::NewFrame();
        std::forward<F>(body)();
        ImGui::Render();
    }

    /// A click at `at`: a frame hovering, one pressing, one releasing (the
    /// frame in which buttons report the click). `body` runs in each.
    template <class F>
    void click(ImVec2 at, F&& body, ImGuiMouseButton button = ImGuiMouseButton_Left) {
        frame(body, at, false, button);
        frame(body, at, true, button);
        frame(body, at, false, button);
    }
    /// The same with bare frames.
    template <class F>
    void bare_click(ImVec2 at, F&& body) {
        bare_frame(body, at, false);
        bare_frame(body, at, true);
        bare_frame(body, at, false);
    }

private:
    vorrik_utils::testing::HeadlessImGui gui_{kWidth, kHeight};
};

}  // namespace tarquen_editor::testing
