#pragma once

// A headless GUI that draws one window a frame, with the pointer, its left
// button, Shift and typed keys set by the test.

#include <test_support/headless_imgui.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <optional>
#include <string_view>

namespace render_toolkit::ui::testing {

class GuiRig {
public:
    static constexpr const char* kWindow = "rig";
    static constexpr int kEnter = 1;
    static constexpr int kEscape = 2;

    GuiRig() {
        ImGuiIO& io = ImGui::GetIO();
        io.KeyMap[ImGuiKey_Enter] = kEnter;
        io.KeyMap[ImGuiKey_Escape] = kEscape;
    }

    ImVec2 pointer{-100.0f, -100.0f};
    bool pressed = false;
    bool shift = false;
    bool ctrl = false;
    /// Held down in the next frame only.
    int key = -1;
    /// Typed in the next frame only.
    std::string_view typed;

    /// One frame of `draw` inside the rig's window, 400 x 300 at the origin.
    template <class Draw>
    void frame(Draw&& draw) {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = pointer;
        io.MouseDown[0] = pressed;
        io.KeyShift = shift;
        io.KeyCtrl = ctrl;
        for (bool& down : io.KeysDown) down = false;
        if (key >= 0) io.KeysDown[key] = true;
        for (const char c : typed) io.AddInputCharacter(static_cast<unsigned>(c));
        key = -1;
        typed = {};
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
        ImGui::SetNextWindowSize(ImVec2(400.0f, 300.0f));
        ImGui::Begin(kWindow, nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
        draw();
        ImGui::End();
        ImGui::Render();
    }

    /// A press and release at `at`, a frame each.
    template <class Draw>
    void click(Draw&& draw, ImVec2 at) {
        pointer = at;
        pressed = true;
        frame(draw);
        pressed = false;
        frame(draw);
    }

    /// Where on the row at height `y` the pointer hovers the rig window's
    /// item `id`, found by sweeping the row; none when no spot does.
    template <class Draw>
    std::optional<ImVec2> find_on_row(Draw&& draw, ImGuiID id, float y) {
        const ImVec2 kept = pointer;
        std::optional<ImVec2> found;
        for (float x = 0.0f; x < 400.0f && !found; x += 4.0f) {
            pointer = ImVec2(x, y);
            frame(draw);
            frame(draw);
            if (ImGui::GetCurrentContext()->HoveredId == id) found = pointer;
        }
        pointer = kept;
        return found;
    }

    /// The id that the rig window's widget `label` has under `ImGui::PushID(index)`.
    static ImGuiID id_in_row(int index, const char* label) {
        const ImGuiWindow* window = ImGui::FindWindowByName(kWindow);
        return ImHashStr(label, 0, ImHashData(&index, sizeof(index), window->ID));
    }

    /// The rig window's draw list of the last frame.
    static const ImDrawList& painted() { return *ImGui::FindWindowByName(kWindow)->DrawList; }

    /// Whether some vertex of the last frame has the colour `color`.
    static bool painted_in(ImU32 color) {
        for (const ImDrawVert& vertex : painted().VtxBuffer)
            if (vertex.col == color) return true;
        return false;
    }

    /// Whether a tooltip window was drawn in the last frame.
    static bool tooltip_shown() {
        const ImGuiWindow* tooltip = ImGui::FindWindowByName("##Tooltip_00");
        return tooltip != nullptr && tooltip->Active;
    }

private:
    vorrik_utils::testing::HeadlessImGui gui_{800.0f, 600.0f};
};

}  // namespace render_toolkit::ui::testing
