/*
 * Shows the application's log records in a panel with a level filter, a text search and a clear
 * button. On each draw the panel drains the application's record queue into LogPanelState, lets
 * the toolbar change the filters there, and then draws the rows that the state lists as visible.
 * The list follows new records while it is scrolled to the end.
 */
#include <tarquen_editor/add_panel.hpp>
#include <tarquen_editor/editor_style.hpp>
#include <tarquen_editor/log/log_panel.hpp>
#include <tarquen_editor/log/log_panel_state.hpp>
#include <tarquen_editor/stop.hpp>
#include <tarquen_editor/style/gui_style.hpp>
#include <tarquen_editor/toggle_switch.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <array>
#include <string>

namespace tarquen_editor::log {

namespace {

namespace rp = render_platform::app;
using vorrik_log::facade::Level;

// Menu order, from the most severe level down.
constexpr std::array<Level, 5> kMenuLevels{Level::error, Level::warn, Level::info, Level::debug, Level::trace};

// The combo's closed text: the level in its diagnostic form.
const char* level_caption(Level level) {
    switch (level) {
        case Level::trace: return "Level(Trace)";
        case Level::debug: return "Level(Debug)";
        case Level::info: return "Level(Info)";
        case Level::warn: return "Level(Warn)";
        case Level::error: return "Level(Error)";
    }
    // Reached only by a value outside the enumeration; level_color() falls back to info in the
    // same way.
    return "Level(Info)";
}

Color32 level_color(const EditorStyle& style, Level level) {
    switch (level) {
        case Level::error: return style.log_error_color;
        case Level::warn: return style.log_warn_color;
        case Level::info: return style.log_info_color;
        case Level::debug: return style.log_debug_color;
        case Level::trace: return style.log_trace_color;
    }
    return style.log_info_color;
}

// Dear ImGui edits a text in place; the string grows as the user types.
int resize_search(ImGuiInputTextCallbackData* data) {
    if (data->EventFlag == ImGuiInputTextFlags_CallbackResize) {
        auto* text = static_cast<std::string*>(data->UserData);
        // Resizing may move the string's storage, so Dear ImGui must be given the new pointer
        // before it goes on writing.
        text->resize(static_cast<std::size_t>(data->BufTextLen));
        data->Buf = text->data();
    }
    return 0;
}

void draw_toolbar(LogPanelState& state) {
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted("Error Pause");
    ImGui::SameLine();
    toggle_ui(state.error_pause);
    ImGui::SameLine();
    ImGui::SeparatorEx(ImGuiSeparatorFlags_Vertical);
    ImGui::SameLine();
    ImGui::SetNextItemWidth(120.0f);
    // The "##" prefix hides the label and still gives the combo its id; the search field uses it
    // too.
    if (ImGui::BeginCombo("##log_level", level_caption(state.min_level()))) {
        for (const Level level : kMenuLevels) {
            const std::string label = vorrik_log::facade::level_text(level);
            if (ImGui::Selectable(label.c_str(), level == state.min_level())) state.set_min_level(level);
        }
        ImGui::EndCombo();
    }
    ImGui::SameLine();
    ImGui::SeparatorEx(ImGuiSeparatorFlags_Vertical);
    ImGui::SameLine();
    if (ImGui::Button("Clear")) state.clear();
    ImGui::SameLine();
    ImGui::TextUnformatted("\xF0\x9F\x94\x8D");
    ImGui::SameLine();
    // A negative width stretches the field to the right edge, so it has to be the last item on the
    // line.
    ImGui::SetNextItemWidth(-1.0f);
    std::string& field = state.search_field();
    // The size passed counts the terminating null, hence the 1: a capacity of 15 offers 16 bytes.
    // Longer text goes through resize_search(), which gets `field` as its user data.
    if (ImGui::InputText("##log_search", field.data(), field.capacity() + 1, ImGuiInputTextFlags_CallbackResize,
                         resize_search, &field)) {
        // Built from c_str(), so the search text ends at the first null even if the string's own
        // size is larger.
        state.set_search(std::string_view(field.c_str()));
    }
}

void draw_rows(const LogPanelState& state, const EditorStyle& style) {
    const float row_height = ImGui::GetFrameHeight();
    ImGui::BeginChild("log_rows", ImVec2(0.0f, 0.0f), false, ImGuiWindowFlags_AlwaysVerticalScrollbar);
    // Read before the rows are submitted, so records that arrived for this frame do not count as
    // the user having scrolled up. An unscrolled, short list gives 0 >= 0 and counts as being at
    // the end.
    const bool at_end = ImGui::GetScrollY() >= ImGui::GetScrollMaxY();
    // Rows have one height, so only those in view are laid out.
    ImGuiListClipper clipper;
    // The height must equal that of a drawn row, or the clipper would pick the wrong range; the
    // rows therefore align their text to the frame height.
    clipper.Begin(static_cast<int>(state.visible().size()), row_height);
    while (clipper.Step()) {
        for (int row = clipper.DisplayStart; row < clipper.DisplayEnd; ++row) {
            // Rows go through the filter's index list: if visible() holds 2 and 5, row 1 shows
            // entries()[5].
            const PanelLogEntry& entry = state.entries()[state.visible()[static_cast<std::size_t>(row)]];
            ImGui::PushID(row);
            ImGui::AlignTextToFramePadding();
            ImGui::PushStyleColor(ImGuiCol_Text, style::packed(level_color(style, entry.record.level)));
            ImGui::TextUnformatted(entry.level_label.c_str());
            ImGui::PopStyleColor();
            ImGui::SameLine();
            ImGui::TextUnformatted(entry.text.c_str());
            ImGui::PopID();
        }
    }
    // Sticks to the newest row while the list is scrolled to its end.
    if (at_end) ImGui::SetScrollHereY(1.0f);
    ImGui::EndChild();
}

}  // namespace

void LogPanel::on_register(rp::App& app) const {
    add_panel::register_add_panel<LogPanel>(app, kTitle, false);
    // draw() expects this resource, so it is created on registration, before the panel can be
    // opened.
    app.world().init_resource<LogPanelState>();
}

void LogPanel::draw_raw(view::ViewContext& context) const {
    // The rows scroll in their own area below the toolbar.
    view::draw_panel_frame(context, false, [this, &context] { draw(context); });
}

void LogPanel::draw(view::ViewContext& context) const {
    rp::World& world = context.world;
    const EditorStyle style = expect_resource<EditorStyle>(world).read();
    const LogRecordQueue queue = expect_resource<AppLogResource>(world).read().queue;
    rp::Mut<LogPanelState> state = expect_resource<LogPanelState>(world);
    // Drained ahead of the toolbar and the rows, so new records can appear in this same frame.
    state->drain(*queue);
    // Comes before the rows so that a level or search chosen now is set by the time they read
    // visible().
    draw_toolbar(*state);
    ImGui::Separator();
    draw_rows(state.read(), style);
}

}  // namespace tarquen_editor::log
