#pragma once

// Where a GUI's interactive items are, found without a window: the same
// drawing code runs in a headless Dear ImGui context of the same size (and
// the same default font and style, so laid out alike) while the pointer
// sweeps it row by row. Tests of real windows aim synthetic input with it.

#include <test_support/headless_imgui.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace test_support {

/// One interactive item, in GUI points.
struct ProbedItem {
    ImGuiID id = 0;
    ImVec2 min;
    ImVec2 max;
    ImVec2 centre() const { return ImVec2(0.5f * (min.x + max.x), 0.5f * (min.y + max.y)); }
};

/// The items `draw` submits, in the order a sweep of the pointer (rows top
/// to bottom, 3 by 2 points) first hovers them, after `clicks` were made
/// (to open a header or a popup). The caller's GUI context stays current
/// outside the call.
inline std::vector<ProbedItem> probe_items(ImVec2 size, const std::function<void()>& draw,
                                           const std::vector<ImVec2>& clicks = {}) {
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(nullptr);
    std::vector<ProbedItem> found;
    {
        std::optional<vorrik_utils::testing::HeadlessImGui> gui(std::in_place, size.x, size.y);
        ImGui::SetCurrentContext(gui->get());
        const auto frame = [&](ImVec2 pointer, bool pressed) {
            ImGui::GetIO().MousePos = pointer;
            ImGui::GetIO().MouseDown[0] = pressed;
            ImGui::NewFrame();
            draw();
            ImGui::EndFrame();
        };
        frame(ImVec2(-1, -1), false);
        frame(ImVec2(-1, -1), false);
        for (const ImVec2& at : clicks) {
            frame(at, false);
            frame(at, true);
            frame(at, false);
        }
        for (float y = 1.0f; y < size.y; y += 2.0f) {
            for (float x = 1.0f; x < size.x; x += 3.0f) {
                frame(ImVec2(x, y), false);
                const ImGuiID hovered = ImGui::GetCurrentContext()->HoveredId;
                if (hovered == 0) continue;
                auto known = std::find_if(found.begin(), found.end(), [&](const ProbedItem& item) { return item.id == hovered; });
                if (known == found.end()) {
                    found.push_back(ProbedItem{hovered, ImVec2(x, y), ImVec2(x, y)});
                    continue;
                }
                known->min = ImVec2(std::min(known->min.x, x), std::min(known->min.y, y));
                known->max = ImVec2(std::max(known->max.x, x), std::max(known->max.y, y));
            }
        }
    }
    ImGui::SetCurrentContext(previous);
    return found;
}

/// The id `label` has in the top level of window `window`.
inline ImGuiID window_item_id(std::string_view window, std::string_view label) {
    return ImHashStr(label.data(), label.size(), ImHashStr(window.data(), window.size(), 0));
}

/// The probed item of `id`; none when the sweep found none.
inline std::optional<ProbedItem> probed(const std::vector<ProbedItem>& items, ImGuiID id) {
    for (const ProbedItem& item : items) {
        if (item.id == id) return item;
    }
    return std::nullopt;
}

}  // namespace test_support
