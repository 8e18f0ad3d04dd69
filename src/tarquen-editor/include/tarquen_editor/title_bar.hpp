#pragma once

// The editor's own title bar, the topmost strip of the window: the window
// title and the loaded document, and with client decorations the minimise,
// maximise/restore and close buttons. Every window action goes to the
// window chrome's `request_action`; what it shows comes from `snapshot`.

#include <tarquen_editor/editor_style.hpp>
#include <tarquen_editor/shell_region.hpp>
#include <tarquen_editor/window_chrome.hpp>

#include <render_platform/app/world.hpp>

#include <imgui.h>

#include <optional>
#include <string>
#include <string_view>

namespace tarquen_editor {

enum class WindowButton : std::uint8_t { Close, Restore, Maximize, Minimize };

/// The icon colour of a window button: white for the hovered close button,
/// else the active text colour; every channel halved (rounded) while the
/// window is unfocused.
ImU32 window_button_icon_color(WindowButton kind, bool hovered, bool focused, const EditorStyle& style) noexcept;

/// The label region's left and right edges within the bar's inner span
/// `x0`..`x1`: a quarter inset on each side with the default fraction,
/// ending before the window buttons when they are drawn.
std::pair<float, float> title_label_span(float x0, float x1, bool buttons, const EditorStyle& style) noexcept;

/// Where the title's pieces go in a label region `left`..`right`.
struct TitleTextLayout {
    /// The title's left edge: the region's left edge when everything does
    /// not fit (the title is clipped, without an ellipsis), else centred.
    float x = 0.0f;
    /// The document is drawn right after the separator.
    bool document = false;
    /// "…" is drawn after the separator instead: the document does not fit.
    bool ellipsis = false;
    /// After "…", the document right-aligned at `right`, clipped on the left.
    bool tail = false;
};
TitleTextLayout title_text_layout(float left, float right, float title_width, std::optional<float> separator_width,
                                  float document_width, float ellipsis_width) noexcept;

/// The label region's hover text: "{title} - {document}", or the title.
std::string title_hover_text(std::string_view title, std::optional<std::string_view> document);

class TitleBar {
public:
    /// Claims the bar's strip at the top of `region` and draws it; draws
    /// nothing without a chrome snapshot.
    void draw(ShellRegion& region, render_platform::app::World& world, std::optional<std::string_view> document) const;
};

}  // namespace tarquen_editor
