#pragma once

// The viewer's desktop set-up: the file explorer over "./assets", the
// profiler's groups, and the online guide opened in the user's browser.

#include <render_platform/app/world.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace vorrik_viewer::viewer::platform::native {

inline constexpr std::string_view kLogTarget = "vorrik_viewer::viewer::platform::native";
inline constexpr std::string_view kEnglishGuidePath = "/en/latest/user_guide/main_function/managed_viewer.html";
inline constexpr std::string_view kChineseGuidePath = "/zh_CN/latest/user_guide/main_function/managed_viewer.html";

/// Where the guide lives and what opens it (a resource). Without a site
/// address the viewer shows no guide button.
struct ViewerGuide {
    std::string site;
    std::string opener = "xdg-open";
};

/// The Chinese guide's path when `lang` (the value of LANG, null when
/// unset) is at least two bytes and starts with "zh" in any case, else the
/// English one.
std::string_view guide_path(const char* lang);

/// Runs `opener` with `url` as its one argument and waits for it: none on
/// exit status 0, else "failed to launch {opener}: {}" or "{opener}
/// returned a non-zero exit status".
std::optional<std::string> open_url(const std::string& url, const std::string& opener);

/// Opens the guide page chosen by LANG on `guide`'s site; the error message
/// on failure.
std::optional<std::string> open_web_viewer_guide(const ViewerGuide& guide);

/// Roots the editor's file explorer at the absolute "./assets" and lists it
/// (a missing folder is an empty tree; one that cannot be listed is logged
/// as "Failed to set file explorer directory: {}" and shown empty), adds
/// the filters "xml", "urdf" and "json", and inserts the profiler's four
/// metric groups.
void setup_viewer(render_platform::app::World& world);

}  // namespace vorrik_viewer::viewer::platform::native
