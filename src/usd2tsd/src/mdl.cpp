/*
 * Extracts a diffuse colour and texture from an MDL module by scanning its text, without a full
 * parser. material_for_shader loads the file, and material_from_text strips comments, finds the
 * call to a known base material and reads its named arguments. Comments have to go first, because
 * the later scans would take brackets, commas and equals signs inside them for code. A missing
 * module or unrecognised definition gives no material, while an unreadable or non-UTF-8 file fails
 * the conversion.
 */
#include "usd2tsd/mdl.hpp"

#include "usd2tsd/error.hpp"
#include "vorrik_utils/file_read.hpp"
#include "vorrik_utils/utf8.hpp"

#include <algorithm>
#include <charconv>
#include <vector>

namespace usd2tsd::mdl {

namespace fs = std::filesystem;

namespace {

// Plain ASCII tests: unlike std::isspace they ignore the locale and accept the negative char
// values that UTF-8 bytes can have.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
bool is_word(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The result is a view into the caller's text and must not outlive it.
std::string_view trim(std::string_view text) {
    while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
    return text;
}

/// Pieces at commas outside brackets and strings; the last piece always counts.
std::vector<std::string_view> split_arguments(std::string_view text) {
    // For `a: color(1, 0, 0), b: "x,y"` this gives two pieces, because the other commas sit at
    // depth 1 or inside quotes. Empty text gives one empty piece, which material_from_text skips
    // for lack of a colon.
    std::vector<std::string_view> out;
    int depth = 0;
    bool in_string = false;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') in_string = !in_string;
        if (in_string) continue;
        if (c == '(' || c == '[') ++depth;
        if (c == ')' || c == ']') --depth;
        if (c == ',' && depth == 0) {
            out.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    out.push_back(text.substr(start));
    return out;
}

// The whole text must be one number. std::from_chars takes no leading space, so callers trim
// first, and it takes "-" but not "+". "+0.5" gives 0.5 and "+-1" gives none. It also accepts
// "nan" and "inf", which are left to the caller.
std::optional<float> parse_float(std::string_view text) {
    // One leading "+" is a sign too.
    if (text.starts_with('+')) {
        text.remove_prefix(1);
        if (text.starts_with('+') || text.starts_with('-')) return std::nullopt;
    }
    float value = 0.0f;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Needs at least three numbers, so color(0.2) gives none. Values past the third are dropped, but
// they must still parse or the whole colour is refused.
std::optional<std::array<float, 3>> colour_value(std::string_view value) {
    auto inner = function_inner(value, "color");
    if (!inner) inner = function_inner(value, "float3");
    if (!inner) return std::nullopt;
    std::vector<float> numbers;
    std::string_view rest = *inner;
    while (true) {
        const std::size_t comma = rest.find(',');
        // For the last piece `comma` is npos and substr takes all that is left. An empty piece, as
        // after a trailing comma, fails to parse and ends the search.
        const auto number = parse_float(trim(rest.substr(0, comma)));
        if (!number) return std::nullopt;
        numbers.push_back(*number);
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    if (numbers.size() < 3) return std::nullopt;
    return std::array<float, 3>{numbers[0], numbers[1], numbers[2]};
}

// Yields either EmptyTexture or a path; monostate is left to mean that the argument never
// appeared.
std::variant<std::monostate, EmptyTexture, fs::path> texture_value(std::string_view value, const fs::path& module_dir) {
    if (value.starts_with("texture_2d") && value.find("()") != std::string_view::npos) return EmptyTexture{};
    const std::size_t open = value.find('"');
    if (open == std::string_view::npos) return EmptyTexture{};
    const std::size_t close = value.find('"', open + 1);
    if (close == std::string_view::npos) return EmptyTexture{};
    // A relative name is taken from the module's directory: "tex/a.png" in a module under /lib
    // becomes /lib/tex/a.png.
    const fs::path joined = module_dir / fs::path(std::string(value.substr(open + 1, close - open - 1)));
    std::error_code error;
    fs::path canonical = fs::canonical(joined, error);
    // A file that can't be canonicalised, for instance because it doesn't exist, keeps its joined
    // path and raises no error here.
    if (error) return joined;
    return canonical;
}

}  // namespace

std::string strip_comments(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool in_string = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') in_string = !in_string;
        if (!in_string && c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
            const std::size_t end = text.find('\n', i + 2);
            if (end == std::string_view::npos) break;
            out.push_back('\n');
            // Stops on the newline already written; the loop's own increment then steps past it.
            i = end;
            continue;
        }
        if (!in_string && c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
            const std::size_t end = text.find("*/", i + 2);
            out.push_back(' ');
            if (end == std::string_view::npos) break;
            i = end + 1;
            continue;
        }
        out.push_back(c);
    }
    return out;
}

// Finds the first call to a known base material at or after `start` and returns whether it is a
// glass one, with the raw text between its parentheses. Other calls are entered, not skipped
// whole: in `wrap(OmniPBR(a: 1))` the search passes `wrap(` and returns "a: 1".
std::optional<std::pair<bool, std::string>> base_call_args_after(std::string_view text, std::size_t start) {
    std::size_t from = start;
    while (true) {
        const std::size_t open = text.find('(', from);
        if (open == std::string_view::npos) return std::nullopt;
        // Matters at the first parenthesis only: one with no name before it means the definition
        // isn't a call.
        if (trim(text.substr(start, open - start)).empty()) return std::nullopt;
        std::size_t end = open;
        while (end > 0 && is_space(text[end - 1])) --end;
        std::size_t begin = end;
        while (begin > 0 && is_word(text[begin - 1])) --begin;
        // Just the word touching the parenthesis, spaces aside, so a qualified `::OmniPBR::OmniPBR
        // (` is recognised by its last part.
        const std::string_view identifier = text.substr(begin, end - begin);
        const bool glass = identifier == "GlassWithVolume" || identifier == "OmniGlass";
        if (!glass && identifier != "OmniPBR") {
            from = open + 1;
            continue;
        }
        // The opening parenthesis is already counted. Parentheses in strings don't count, and a
        // call that never closes gives none.
        int depth = 1;
        bool in_string = false;
        for (std::size_t i = open + 1; i < text.size(); ++i) {
            const char c = text[i];
            if (c == '"') in_string = !in_string;
            if (in_string) continue;
            if (c == '(') ++depth;
            if (c == ')' && --depth == 0) return std::pair{glass, std::string(text.substr(open + 1, i - open - 1))};
        }
        return std::nullopt;
    }
}

// Returns the text between the parentheses when `value` is a call to `name`. After the name only
// spaces may precede the bracket, so "color_map(1)" is not taken for "color".
std::optional<std::string> function_inner(std::string_view value, std::string_view name) {
    value = trim(value);
    if (!value.starts_with(name)) return std::nullopt;
    std::string_view rest = value.substr(name.size());
    while (!rest.empty() && is_space(rest.front())) rest.remove_prefix(1);
    if (!rest.starts_with('(')) return std::nullopt;
    // The last closing parenthesis is used so that nested calls stay whole: color(f(1), 0, 0)
    // gives "f(1), 0, 0".
    const std::size_t close = rest.rfind(')');
    if (close == std::string_view::npos) return std::nullopt;
    return std::string(rest.substr(1, close - 1));
}

std::optional<MdlMaterial> material_from_text(std::string_view text, const std::optional<std::string>& sub_identifier,
                                              const fs::path& module_dir) {
    const std::string stripped = strip_comments(text);
    std::size_t from = 0;
    // Without a sub-identifier the search starts at the top of the module.
    if (sub_identifier) {
        from = stripped.find("export material " + *sub_identifier);
        if (from == std::string::npos) return std::nullopt;
    }
    const std::size_t equals = stripped.find('=', from);
    if (equals == std::string::npos) return std::nullopt;
    const auto call = base_call_args_after(stripped, equals + 1);
    if (!call) return std::nullopt;
    const auto& [glass, arguments] = *call;
    MdlMaterial out;
    // The pieces are views into the string held by `call`, which must stay alive through the loop.
    for (const std::string_view argument : split_arguments(arguments)) {
        const std::size_t colon = argument.find(':');
        if (colon == std::string_view::npos) continue;
        const std::string_view name = trim(argument.substr(0, colon));
        if (name.empty() || !std::all_of(name.begin(), name.end(), is_word)) continue;
        std::string_view value = trim(argument.substr(colon + 1));
        while (!value.empty() && value.back() == ';') value.remove_suffix(1);
        // Removing semicolons can expose a space before them, as in "0.5 ;", so the value is
        // trimmed again.
        value = trim(value);
        // Glass materials contribute their glass colour as the diffuse colour and no texture. If
        // an argument is repeated the last one wins, even when its value can't be read and resets
        // the colour to none.
        if (glass) {
            if (name == "glass_color") out.diffuse_color = colour_value(value);
        } else if (name == "diffuse_color_constant") {
            out.diffuse_color = colour_value(value);
        } else if (name == "diffuse_texture") {
            out.diffuse_texture = texture_value(value, module_dir);
        }
    }
    // Returned even when no argument was recognised; the caller then sees a material with nothing
    // set.
    return out;
}

std::optional<MdlMaterial> material_for_shader(const tarquen_usd_scene::UsdShader& shader) {
    if (!shader.mdl_source_asset) return std::nullopt;
    const auto& asset = *shader.mdl_source_asset;
    const fs::path local = asset.resolved_path ? fs::path(*asset.resolved_path) : fs::path(asset.identifier);
    std::error_code missing;
    // A missing module is not an error; the shader's own values or the default colour are used
    // instead.
    if (local.empty() || !fs::exists(local, missing)) return std::nullopt;
    fs::path canonical;
    try {
        canonical = fs::canonical(local);
    } catch (const fs::filesystem_error& cause) {
        throw ConvertError(fmt::format("failed to canonicalize MDL module {}", local.string()), cause);
    }
    std::vector<std::uint8_t> bytes;
    try {
        bytes = vorrik_utils::path::read_regular_file(canonical, "failed to read MDL module");
    } catch (const vorrik_utils::path::PathError& e) {
        fail("{}", e.what());
    }
    const std::string content(bytes.begin(), bytes.end());
    if (!vorrik_utils::is_utf8(content)) fail("MDL module {} is not valid UTF-8", canonical.string());
    // The directory comes from the canonical path, so for a module reached through a symlink,
    // textures are looked up beside the real file.
    return material_from_text(content, shader.mdl_sub_identifier, canonical.parent_path());
}

}  // namespace usd2tsd::mdl
