#include <render_toolkit/ui/draggable_progress_bar.hpp>
#include <render_toolkit/ui/fixed_text.hpp>

#include <tarquen_editor/style/gui_style.hpp>

#include <imgui_internal.h>

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <map>
#include <utility>

namespace render_toolkit::ui::draggable_progress_bar {
namespace {

using EditText = std::array<char, 64>;

// The texts of bars in edit mode, by GUI context and edit key. The context's
// own storage holds whether a bar edits (a new context starts with none), so
// an entry a destroyed context left behind is never read as a live one.
std::map<std::pair<const ImGuiContext*, ImGuiID>, EditText>& edit_texts() {
    thread_local std::map<std::pair<const ImGuiContext*, ImGuiID>, EditText> texts;
    return texts;
}

std::pair<const ImGuiContext*, ImGuiID> text_key(ImGuiID edit_key) { return {ImGui::GetCurrentContext(), edit_key}; }

void start_editing(ImGuiID edit_key, float value) {
    EditText& text = edit_texts()[text_key(edit_key)];
    const auto written = fmt::format_to_n(text.data(), text.size() - 1, "{:.3f}", value);
    *written.out = '\0';
    ImGui::GetStateStorage()->SetBool(edit_key, true);
}

void stop_editing(ImGuiID edit_key) {
    ImGui::GetStateStorage()->SetBool(edit_key, false);
    edit_texts().erase(text_key(edit_key));
}

bool both_finite(float min, float max) { return std::isfinite(min) && std::isfinite(max); }

bool key_pressed(ImGuiKey key) { return ImGui::IsKeyPressed(ImGui::GetKeyIndex(key), false); }

/// The text field that stands in for the bar while editing.
bool show_editor(DraggableProgressBar& bar, ImGuiID edit_key, float width) {
    // Copied: the field edits a buffer of its own, stored back at the end.
    EditText text = edit_texts()[text_key(edit_key)];
    ImGui::PushOverrideID(edit_key);
    const ImGuiID field = ImGui::GetID("text");
    if (ImGui::GetActiveID() != field) ImGui::SetKeyboardFocusHere();
    ImGui::SetNextItemWidth(width);
    const bool entered = ImGui::InputText("text", text.data(), text.size(),
                                          ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_AutoSelectAll);
    const bool clicked_away = ImGui::IsMouseClicked(ImGuiMouseButton_Left) && !ImGui::IsItemHovered();
    ImGui::PopID();
    bool changed = false;
    if (entered || key_pressed(ImGuiKey_Enter) || key_pressed(ImGuiKey_KeyPadEnter)) {
        if (const std::optional<float> typed = parse_typed_value(text.data())) {
            bar.value = both_finite(bar.min, bar.max) ? std::clamp(*typed, bar.min, bar.max) : *typed;
            changed = true;
        }
        stop_editing(edit_key);
    } else if (key_pressed(ImGuiKey_Escape) || clicked_away) {
        stop_editing(edit_key);
    } else {
        edit_texts()[text_key(edit_key)] = text;
    }
    return changed;
}

/// The value `d` points of drag move the bar by.
float drag_step(const DraggableProgressBar& bar, float d, float width) {
    float step = 0.0f;
    if (both_finite(bar.min, bar.max)) {
        step = d / width * (bar.max - bar.min);
    } else {
        step = std::abs(bar.value) > 1.0f ? d * 0.01f : 2.0f * d / width;
    }
    return step * bar.speed * (ImGui::GetIO().KeyShift ? 0.1f : 1.0f);
}

void paint(const DraggableProgressBar& bar, ImVec2 min, ImVec2 max, float fraction) {
    const ImGuiStyle& style = ImGui::GetStyle();
    const bool hovered = bar.interactive && ImGui::IsItemHovered();
    const bool active = bar.interactive && ImGui::IsItemActive();
    const ImU32 background = ImGui::GetColorU32(active ? ImGuiCol_FrameBgActive : hovered ? ImGuiCol_FrameBgHovered : ImGuiCol_FrameBg);
    ImDrawList* painter = ImGui::GetWindowDrawList();
    painter->AddRectFilled(min, max, background, style.FrameRounding);
    painter->AddRect(min, max, ImGui::GetColorU32(ImGuiCol_Border), style.FrameRounding);
    if (fraction > 0.0f) {
        const ImU32 fill = bar.fill_color ? *bar.fill_color : bar.interactive ? ImGui::GetColorU32(ImGuiCol_Header) : kInertFill;
        painter->AddRectFilled(min, ImVec2(min.x + fraction * (max.x - min.x), max.y), fill, style.FrameRounding);
    }
    if (bar.text) {
        const char* begin = bar.text->data();
        const char* end = begin + bar.text->size();
        const ImVec2 size = ImGui::CalcTextSize(begin, end);
        const ImVec2 at(0.5f * (min.x + max.x - size.x), 0.5f * (min.y + max.y - size.y));
        // Rendered as a widget text, so the GUI's log and clipboard capture see it too.
        ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetColorU32(bar.interactive ? ImGuiCol_Text : ImGuiCol_TextDisabled));
        ImGui::RenderText(at, begin, end, false);
        ImGui::PopStyleColor();
    }
}

void show_tooltip(const DraggableProgressBar& bar) {
    const FixedText<256> text("Drag to change value\nDouble-click to edit text\nEnter to save, any other exit "
                              "cancels\nCurrent: {:.3f}\nRange: [{:.2f}, {:.2f}]",
                              bar.value, bar.min, bar.max);
    ImGui::SetTooltip("%s", text.c_str());
}

}  // namespace

std::optional<float> parse_typed_value(std::string_view text) noexcept {
    // from_chars takes no '+'; a sign after it is no number.
    const bool plus = !text.empty() && text.front() == '+';
    if (plus) text.remove_prefix(1);
    if (plus && !text.empty() && (text.front() == '+' || text.front() == '-')) return std::nullopt;
    float value = 0.0f;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A typed NaN or infinity would reach the world's state and every later step.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

float fill_fraction(float value, float min, float max) noexcept {
    if (!both_finite(min, max)) return std::clamp((value + 1.0f) / 2.0f, 0.0f, 1.0f);
    if (max == min) return 0.0f;
    return std::clamp((value - min) / (max - min), 0.0f, 1.0f);
}

bool DraggableProgressBar::show() {
    const float bar_width = width ? *width : std::min(ImGui::GetContentRegionAvail().x, 100.0f);
    const ImGuiID bar_id = id ? *id : ImGui::GetID(&value);
    const ImGuiID edit_key = ImHashStr("edit", 0, bar_id);
    if (ImGui::GetStateStorage()->GetBool(edit_key)) return show_editor(*this, edit_key, bar_width);

    // The bar's own identity is the widget's, so callers can find it by theirs.
    const ImVec2 size(bar_width, tarquen_editor::style::interaction_size().y);
    const ImVec2 corner = ImGui::GetCursorScreenPos();
    const ImRect rect(corner, ImVec2(corner.x + size.x, corner.y + size.y));
    ImGui::ItemSize(size);
    // A clipped item can still be added (it may hold the navigation focus):
    // only a visible bar reacts and paints.
    if (!ImGui::ItemAdd(rect, bar_id) || !ImGui::IsItemVisible()) return false;
    bool hovered = false;
    bool held = false;
    ImGui::ButtonBehavior(rect, bar_id, &hovered, &held);

    if (both_finite(min, max)) value = std::clamp(value, min, max);
    bool changed = false;
    if (interactive) {
        const ImGuiIO& io = ImGui::GetIO();
        if (ImGui::IsItemHovered() && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) {
            start_editing(edit_key, value);
            changed = true;
        } else if (ImGui::IsItemActive() && io.MouseDelta.x != 0.0f && !ImGui::IsItemActivated()) {
            value += drag_step(*this, io.MouseDelta.x, bar_width);
            if (both_finite(min, max)) value = std::clamp(value, min, max);
            changed = true;
        }
        if (ImGui::IsItemHovered()) ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeEW);
    }
    paint(*this, ImGui::GetItemRectMin(), ImGui::GetItemRectMax(), fill_fraction(value, min, max));
    if (interactive && ImGui::IsItemHovered()) show_tooltip(*this);
    return changed;
}

}  // namespace render_toolkit::ui::draggable_progress_bar
