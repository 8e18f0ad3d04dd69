#pragma once

// A GUI frame without a window: a context of its own, and the text that
// widgets submitted while it ran.

#include <test_support/headless_imgui.hpp>
#include <test_support/scratch_directory.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

namespace zirivirid::testing {

class GuiFrame {
public:
    GuiFrame() = default;
    GuiFrame(const GuiFrame&) = delete;
    GuiFrame& operator=(const GuiFrame&) = delete;

    /// Runs `draw` in two frames (a new window sizes itself in its first)
    /// and returns the text its widgets logged in the second. The log goes
    /// to a file: ending a window ends the log and drops a buffer's text.
    template <class Draw>
    std::string run(Draw&& draw) {
        ImGui::NewFrame();
        draw();
        ImGui::EndFrame();
        std::filesystem::remove(log_);
        ImGui::NewFrame();
        ImGui::LogToFile(-1, log_.c_str());
        draw();
        ImGui::LogFinish();
        ImGui::EndFrame();
        std::ifstream in(log_);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    /// One frame of `draw`, with the pointer at `pointer` and the left button held or not.
    template <class Draw>
    void step(Draw&& draw, const ImVec2& pointer, bool pressed) {
        ImGui::GetIO().MousePos = pointer;
        ImGui::GetIO().MouseDown[0] = pressed;
        ImGui::NewFrame();
        draw();
        ImGui::EndFrame();
    }

    /// Where the pointer hovers the item `label` of window `name`, found by
    /// sweeping the window; none when no spot does.
    template <class Draw>
    std::optional<ImVec2> find(Draw&& draw, const char* name, const char* label) {
        ImGuiWindow* window = ImGui::FindWindowByName(name);
        if (window == nullptr) return std::nullopt;
        return find_id(draw, name, window->GetID(label));
    }

    /// The same for the item of GUI identity `id`.
    template <class Draw>
    std::optional<ImVec2> find_id(Draw&& draw, const char* name, ImGuiID id) {
        ImGuiWindow* window = ImGui::FindWindowByName(name);
        if (window == nullptr) return std::nullopt;
        for (float y = window->Pos.y; y < window->Pos.y + window->Size.y; y += 4.0f)
            for (float x = window->Pos.x; x < window->Pos.x + window->Size.x; x += 8.0f) {
                step(draw, ImVec2(x, y), false);
                if (gui_.get()->HoveredId == id) return ImVec2(x, y);
            }
        return std::nullopt;
    }

    /// Whether the window called `name` was drawn in the last frame.
    bool shown(const char* name) const {
        const ImGuiWindow* window = ImGui::FindWindowByName(name);
        return window != nullptr && window->Active;
    }

private:
    vorrik_utils::testing::HeadlessImGui gui_{800.0f, 600.0f};
    vorrik_utils::testing::ScratchDirectory scratch_;
    std::filesystem::path log_ = scratch_ / "gui.log";
};

}  // namespace zirivirid::testing
