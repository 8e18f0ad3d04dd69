#pragma once

// The icons the editor's texts use. None is in the primary or fallback
// font, so each comes from the monochrome Symbola font. Dear ImGui here is
// built with 16-bit characters and cannot look up a code point above
// U+FFFF at all: each such icon gets a stand-in in the private use area,
// its glyph is rasterised into the atlas under the stand-in, and texts are
// translated when they are drawn. The texts in the code keep the real
// code points.

#include <cstdint>
#include <span>
#include <string_view>

namespace tarquen_editor::style {

struct IconGlyph {
    /// The code point the texts use.
    char32_t code_point;
    /// The code point the GUI draws: the same below U+10000, else a
    /// private-use stand-in.
    char16_t gui_code_point;
};

/// Every icon of the editor's texts, those below U+10000 first.
std::span<const IconGlyph> icon_glyphs() noexcept;

/// `text` (UTF-8) with every icon above U+FFFF replaced by its stand-in,
/// null-terminated. The result lives in a small ring of per-thread buffers
/// that keep their capacity: it stays valid for the next three calls.
const char* gui_text(std::string_view text);

}  // namespace tarquen_editor::style
