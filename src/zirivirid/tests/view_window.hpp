#pragma once

// A view drawn into a window of its own in a windowless GUI frame, and the
// pointer gestures the panel tests aim at its widgets.

#include "gui_frame.hpp"

#include <tarquen_editor/view/view.hpp>

#include <render_platform/app/world.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <optional>
#include <string>

namespace zirivirid::testing {

/// View V over `world` in the window "panel" at the top left.
template <class V>
class ViewWindow {
public:
    static constexpr const char* kName = "panel";

    explicit ViewWindow(render_platform::app::World& world, ImVec2 size = ImVec2(400, 1000)) : world_(world), size_(size) {}

    void draw() {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(size_);
        ImGui::Begin(kName, nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
        tarquen_editor::view::ViewContext context{tarquen_editor::view::ViewIdentity(V::kIdentity),
                                                  tarquen_editor::view::ViewId(1), render_platform::app::Entity{},
                                                  render_platform::app::Entity{}, world_};
        V{}.draw(context);
        ImGui::End();
    }

    /// The text the panel shows.
    std::string text() {
        return gui.run([this] { draw(); });
    }

    /// Where the item of `id` is in window `window`.
    std::optional<ImVec2> find_id(ImGuiID id, const char* window = kName) {
        return gui.find_id([this] { draw(); }, window, id);
    }
    /// Where the item `label` is in window `window`.
    std::optional<ImVec2> find(const char* label, const char* window = kName) {
        return gui.find([this] { draw(); }, window, label);
    }
    /// Where the unlabelled slider under the scope `label` is.
    std::optional<ImVec2> slider(const char* label) {
        ImGuiWindow* window = ImGui::FindWindowByName(kName);
        if (window == nullptr) return std::nullopt;
        return find_id(ImHashStr("##value", 0, window->GetID(label)));
    }

    /// Presses at `at`, moves to `to` with the button held and releases there.
    void drag(ImVec2 at, ImVec2 to) {
        auto body = [this] { draw(); };
        gui.step(body, at, false);
        gui.step(body, at, true);
        gui.step(body, to, true);
        gui.step(body, to, false);
    }
    void click(ImVec2 at) { drag(at, at); }
    /// Clicks the item `label` of window `window`; false when it is not shown.
    bool click(const char* label, const char* window = kName) {
        const std::optional<ImVec2> at = find(label, window);
        if (at) click(*at);
        return at.has_value();
    }
    /// The frames with the pointer resting at `at`.
    void hover(ImVec2 at, int frames = 1) {
        for (int frame = 0; frame < frames; ++frame) gui.step([this] { draw(); }, at, false);
    }

    GuiFrame gui;

private:
    render_platform::app::World& world_;
    ImVec2 size_;
};

}  // namespace zirivirid::testing
