#pragma once

// The editor's fonts, read at start-up from Debian's font packages and
// merged into Dear ImGui's atlas:
//
// - proportional (the GUI's default font): Inter Medium, then Droid Sans
//   Fallback for Latin and the common CJK range, then the Symbola icons;
// - monospace: Hack (Dear ImGui's own font has ASCII only), then the same
//   fallback and icons;
// - toolbar: Inter Medium at the toolbar's icon size with the icons.

#include <tarquen_editor/editor_style.hpp>

#include <vorrik_utils/error.hpp>

#include <string_view>
#include <vector>

struct ImFont;
struct ImFontAtlas;

namespace tarquen_editor::style {

struct FontFile {
    std::string_view path;
    /// The Debian package that installs it.
    std::string_view package;
};

inline constexpr FontFile kInterMedium{"/usr/share/fonts/opentype/inter/Inter-Medium.otf", "fonts-inter"};
inline constexpr FontFile kDroidSansFallback{"/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf",
                                             "fonts-droid-fallback"};
inline constexpr FontFile kSymbola{"/usr/share/fonts/truetype/ancient-scripts/Symbola_hint.ttf", "fonts-symbola"};
inline constexpr FontFile kHack{"/usr/share/fonts/truetype/hack/Hack-Regular.ttf", "fonts-hack"};

/// The GUI's text size, in points.
inline constexpr float kTextSize = 13.0f;

/// A font file that cannot be read; the message names the file and its package.
class FontError : public vorrik_utils::Error {
public:
    using vorrik_utils::Error::Error;
};

/// The installed fonts (a resource); the atlas owns them.
struct EditorFonts {
    ImFont* proportional = nullptr;
    ImFont* monospace = nullptr;
    ImFont* toolbar = nullptr;
};

/// The file's bytes, read once per process (the atlas reads them again
/// whenever it is rebuilt). Throws `FontError` naming the file and its
/// package when it cannot be read.
const std::vector<unsigned char>& font_file_bytes(const FontFile& file);

/// Replaces the atlas' fonts with the editor's and builds it. Throws
/// `FontError` for a missing or unreadable file.
EditorFonts install_fonts(ImFontAtlas& atlas, const EditorStyle& style);

}  // namespace tarquen_editor::style
