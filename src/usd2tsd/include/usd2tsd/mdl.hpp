#pragma once

// A small scan of an MDL module's text for the arguments of an "OmniPBR",
// "OmniGlass" or "GlassWithVolume" call: its diffuse colour and texture.
// No MDL compiler is involved; modules are read as text.

#include "tarquen_usd_scene/schema/material.hpp"

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace usd2tsd::mdl {

/// A diffuse texture that is named but empty (an empty texture_2d call).
struct EmptyTexture {
    bool operator==(const EmptyTexture&) const = default;
};

struct MdlMaterial {
    /// Not given, empty, or a file path; only a path makes a texture.
    std::variant<std::monostate, EmptyTexture, std::filesystem::path> diffuse_texture;
    std::optional<std::array<float, 3>> diffuse_color;
};

/// The shader's MDL material; none without a readable module or call.
/// Throws when the module exists but cannot be canonicalised or read as UTF-8.
std::optional<MdlMaterial> material_for_shader(const tarquen_usd_scene::UsdShader& shader);
/// The scan of one module's text; relative texture files are joined to `module_dir`.
std::optional<MdlMaterial> material_from_text(std::string_view text, const std::optional<std::string>& sub_identifier,
                                              const std::filesystem::path& module_dir);
/// The text with comments removed; strings are copied unchanged.
std::string strip_comments(std::string_view text);
/// (is glass, argument text) of the first known call after `start`.
std::optional<std::pair<bool, std::string>> base_call_args_after(std::string_view text, std::size_t start);
/// The text inside `name( ... )`.
std::optional<std::string> function_inner(std::string_view value, std::string_view name);

}  // namespace usd2tsd::mdl
