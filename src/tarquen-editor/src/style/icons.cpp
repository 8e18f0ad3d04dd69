/*
 * Rewrites UTF-8 text so that icons above U+FFFF appear as private-use code points, and exposes
 * the table behind that mapping. gui_text scans the bytes, decodes four-byte sequences, asks
 * stand_in for a replacement and writes it as three bytes; other bytes are copied through
 * unchanged. Results live in a small per-thread ring of strings.
 */
#include <tarquen_editor/style/icons.hpp>

#include <array>
#include <string>

namespace tarquen_editor::style {
namespace {

// Icons that fit in 16 bits map to themselves; the rest get consecutive private-use values from
// U+E000.
constexpr std::array<IconGlyph, 19> kIcons{{
    {U'\u2194', u'\u2194'},  // ↔ image scale
    {U'\u2197', u'\u2197'},  // ↗ show in new viewport
    {U'\u21B6', u'\u21B6'},  // ↶ restore layout
    {U'\u23ED', u'\u23ED'},  // ⏭ step
    {U'\u23F8', u'\u23F8'},  // ⏸ pause
    {U'\u25B6', u'\u25B6'},  // ▶ play
    {U'\u2713', u'\u2713'},  // ✓ checked menu entry
    {U'\u2753', u'\u2753'},  // ❓ guide
    {U'\u2795', u'\u2795'},  // ➕ collapsed folder
    {U'\u2796', u'\u2796'},  // ➖ expanded folder
    {U'\U0001F4C2', u'\uE000'},  // 📂 folder
    {U'\U0001F4C4', u'\uE001'},  // 📄 file
    {U'\U0001F4F7', u'\uE002'},  // 📷 camera
    {U'\U0001F501', u'\uE003'},  // 🔁 reload
    {U'\U0001F504', u'\uE004'},  // 🔄 reset
    {U'\U0001F517', u'\uE005'},  // 🔗 joint
    {U'\U0001F536', u'\uE006'},  // 🔶 link
    {U'\U0001F537', u'\uE007'},  // 🔷 body
    {U'\U0001F539', u'\uE008'},  // 🔹 geometry
}};

char16_t stand_in(char32_t code_point) {
    for (const IconGlyph& icon : kIcons) {
        if (icon.code_point == code_point) return icon.gui_code_point;
    }
    return 0;
}

}  // namespace

std::span<const IconGlyph> icon_glyphs() noexcept { return kIcons; }

const char* gui_text(std::string_view text) {
    // A returned pointer holds its text until the fourth later call on the same thread reuses the
    // buffer; copy the text to keep it longer.
    thread_local std::array<std::string, 4> buffers;
    thread_local std::size_t next = 0;
    std::string& out = buffers[next];
    next = (next + 1) % buffers.size();
    out.clear();
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The length test keeps a sequence cut off at the end of the view from being read past it.
        if ((lead & 0xF8u) == 0xF0u && i + 4 <= text.size()) {
            const char32_t code_point = (char32_t(lead & 0x07u) << 18) |
                                        (char32_t(static_cast<unsigned char>(text[i + 1]) & 0x3Fu) << 12) |
                                        (char32_t(static_cast<unsigned char>(text[i + 2]) & 0x3Fu) << 6) |
                                        char32_t(static_cast<unsigned char>(text[i + 3]) & 0x3Fu);
            if (const char16_t gui = stand_in(code_point); gui != 0) {
                // Three bytes cover U+0800 to U+FFFF: U+1F4C2 becomes U+E000, written as EE 80 80.
                out.push_back(static_cast<char>(0xE0u | (gui >> 12)));
                out.push_back(static_cast<char>(0x80u | ((gui >> 6) & 0x3Fu)));
                out.push_back(static_cast<char>(0x80u | (gui & 0x3Fu)));
                i += 4;
                continue;
            }
        }
        out.push_back(text[i]);
        ++i;
    }
    return out.c_str();
}

}  // namespace tarquen_editor::style
