/*
 * Builds the editor's font atlas from font files that are read once and kept in memory. Each font
 * starts with a Latin face, and further faces are merged into it for CJK characters and icons.
 * Icons whose code point differs from the one the GUI uses take another path: space is reserved
 * before the atlas is built, and their pixels are drawn into the texture afterwards. So fonts and
 * reservations must come before Build, and rasterising after it.
 */
#include <tarquen_editor/style/fonts.hpp>
#include <tarquen_editor/style/icons.hpp>
#include <tarquen_editor/stop.hpp>

#include <imgui.h>
#include <stb/stb_truetype.h>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace tarquen_editor::style {
namespace {

using Bytes = std::vector<unsigned char>;

// Latin with its first extension and the general punctuation ("…", "–").
constexpr ImWchar kLatin[] = {0x0020, 0x017F, 0x2000, 0x206F, 0};

}  // namespace

// The returned reference stays valid while other files are loaded, because a map never moves its
// elements, and nothing is ever erased. The lock is held during the read, so two threads do not
// load the same file twice.
const Bytes& font_file_bytes(const FontFile& file) {
    static std::mutex mutex;
    // The key is a view and not a copy, so the characters of each path must outlive the map.
    static std::map<std::string_view, Bytes> loaded;
    const std::lock_guard lock(mutex);
    auto found = loaded.find(file.path);
    if (found != loaded.end()) return found->second;
    std::ifstream in{std::string(file.path), std::ios::binary};
    Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) bytes.clear();
    // An empty file counts as unreadable too. Nothing is cached on failure, so a later call reads
    // the file again.
    if (bytes.empty()) {
        throw FontError(fmt::format("font file {} cannot be read; it is installed by the Debian package {}", file.path,
                                    file.package));
    }
    return loaded.emplace(file.path, std::move(bytes)).first->second;
}

namespace {

/// The icons below U+10000 as glyph ranges of one code point each.
const ImWchar* bmp_icon_ranges() {
    // Dear ImGui keeps the pointer to the ranges and reads them when the atlas is built, so they
    // are static. Ranges are first and last pairs closed by a zero: a single icon at U+2699 gives
    // 0x2699, 0x2699, 0.
    static const std::vector<ImWchar> ranges = [] {
        std::vector<ImWchar> out;
        for (const IconGlyph& icon : icon_glyphs()) {
            if (icon.code_point != icon.gui_code_point) continue;
            out.push_back(static_cast<ImWchar>(icon.code_point));
            out.push_back(static_cast<ImWchar>(icon.code_point));
        }
        out.push_back(0);
        return out;
    }();
    return ranges.data();
}

// With merge set, the glyphs go into the font added just before, so a base font must be followed
// directly by its merged faces.
ImFont* add_font(ImFontAtlas& atlas, const FontFile& file, float size, const ImWchar* ranges, bool merge,
                 std::string_view name, int oversample_h = 3) {
    const Bytes& bytes = font_file_bytes(file);
    ImFontConfig config;
    // The bytes belong to the cache in font_file_bytes; otherwise the atlas would try to free
    // memory inside a vector.
    config.FontDataOwnedByAtlas = false;
    config.MergeMode = merge;
    config.OversampleH = oversample_h;
    // Cut to leave room for the terminating zero in the fixed-size array.
    const std::size_t length = std::min(name.size(), sizeof(config.Name) - 1);
    std::memcpy(config.Name, name.data(), length);
    config.Name[length] = '\0';
    // Dear ImGui reads the data without writing it; its signature is not const.
    void* data = const_cast<unsigned char*>(bytes.data());
    return atlas.AddFontFromMemoryTTF(data, static_cast<int>(bytes.size()), size, &config, ranges);
}

/// One icon above U+FFFF, rasterised into the atlas after it is built.
struct CustomIcon {
    ImFont* font;
    char32_t code_point;
    char16_t gui_code_point;
    float scale;
    // An index and not a pointer, because the rectangle gets its place in the texture only when
    // the atlas is packed.
    int rect;
    // Top of the bitmap relative to the baseline, with y growing downwards, so it is negative for
    // a glyph that rises above it.
    int y0;
};

void add_custom_icons(ImFontAtlas& atlas, ImFont* font, float size, const stbtt_fontinfo& symbola,
                      std::vector<CustomIcon>& out) {
    const float scale = stbtt_ScaleForPixelHeight(&symbola, size);
    for (const IconGlyph& icon : icon_glyphs()) {
        if (icon.code_point == icon.gui_code_point) continue;
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        stbtt_GetCodepointBitmapBox(&symbola, static_cast<int>(icon.code_point), scale, scale, &x0, &y0, &x1, &y1);
        int advance = 0, bearing = 0;
        stbtt_GetCodepointHMetrics(&symbola, static_cast<int>(icon.code_point), &advance, &bearing);
        // Reserves a rectangle of the bitmap's size and registers the glyph under gui_code_point,
        // the code that text must use to show this icon. The vertical offset stays 0 here because
        // rasterise_custom_icons sets it.
        const int rect = atlas.AddCustomRectFontGlyph(font, static_cast<ImWchar>(icon.gui_code_point), x1 - x0, y1 - y0,
                                                      std::round(advance * scale), ImVec2(float(x0), 0.0f));
        out.push_back({font, icon.code_point, icon.gui_code_point, scale, rect, y0});
    }
}

void rasterise_custom_icons(ImFontAtlas& atlas, const stbtt_fontinfo& symbola, const std::vector<CustomIcon>& icons) {
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    atlas.GetTexDataAsAlpha8(&pixels, &width, &height);
    for (const CustomIcon& icon : icons) {
        const ImFontAtlasCustomRect* rect = atlas.GetCustomRectByIndex(icon.rect);
        // The texture has one byte per pixel and rows of width bytes. For a width of 512, a
        // rectangle at X 10, Y 3 starts at byte 3 * 512 + 10 = 1546; width is also the stride from
        // one glyph row to the next.
        stbtt_MakeCodepointBitmap(&symbola, pixels + std::size_t(rect->Y) * width + rect->X, rect->Width, rect->Height,
                                  width, icon.scale, icon.scale, static_cast<int>(icon.code_point));
        // Line the glyph up on the font's baseline, as the merged glyphs are.
        auto* glyph = const_cast<ImFontGlyph*>(icon.font->FindGlyphNoFallback(static_cast<ImWchar>(icon.gui_code_point)));
        if (glyph == nullptr) continue;
        // With an ascent of 14.6 and y0 of -12, the top lies at 15 - 12 = 3, and a height of 14
        // puts the bottom at 17.
        glyph->Y0 = std::round(icon.font->Ascent) + float(icon.y0);
        glyph->Y1 = glyph->Y0 + float(rect->Height);
    }
}

}  // namespace

EditorFonts install_fonts(ImFontAtlas& atlas, const EditorStyle& style) {
    const Bytes& symbola_bytes = font_file_bytes(kSymbola);
    stbtt_fontinfo symbola;
    if (stbtt_InitFont(&symbola, symbola_bytes.data(), stbtt_GetFontOffsetForIndex(symbola_bytes.data(), 0)) == 0) {
        throw FontError(fmt::format("font file {} is not a font; it is installed by the Debian package {}", kSymbola.path,
                                    kSymbola.package));
    }
    // Drops the fonts added earlier, so pointers to them must not be used afterwards. It comes
    // after the Symbola checks, so a failure there leaves the atlas as it was.
    atlas.Clear();
    std::vector<CustomIcon> custom;
    // The fallback covers what the GUI shows: Latin and the common CJK
    // characters; a full CJK atlas is too large for a software renderer.
    const ImWchar* cjk = atlas.GetGlyphRangesChineseSimplifiedCommon();
    // The order sets priority: where merged faces share a code point, the one added first supplies
    // the glyph. The CJK face is oversampled once instead of three times to keep its many glyphs
    // small in the texture.
    const auto family = [&](const FontFile& first, std::string_view name, float size) {
        ImFont* font = add_font(atlas, first, size, kLatin, false, name);
        add_font(atlas, kDroidSansFallback, size, cjk, true, style.fallback_font_name, 1);
        add_font(atlas, kSymbola, size, bmp_icon_ranges(), true, "Symbola");
        add_custom_icons(atlas, font, size, symbola, custom);
        return font;
    };
    EditorFonts fonts;
    fonts.proportional = family(kInterMedium, style.font_name, kTextSize);
    fonts.monospace = family(kHack, "Hack", kTextSize);
    // The toolbar font has its own size and no CJK face, only Latin and the icons.
    fonts.toolbar = add_font(atlas, kInterMedium, style.toolbar_icon_size, kLatin, false, style.font_name);
    add_font(atlas, kSymbola, style.toolbar_icon_size, bmp_icon_ranges(), true, "Symbola");
    add_custom_icons(atlas, fonts.toolbar, style.toolbar_icon_size, symbola, custom);
    if (fonts.proportional == nullptr) stop("proportional font family should exist");
    if (fonts.monospace == nullptr) stop("default font family should exist");
    if (!atlas.Build()) throw FontError("the editor's font atlas cannot be built");
    rasterise_custom_icons(atlas, symbola, custom);
    return fonts;
}

}  // namespace tarquen_editor::style
