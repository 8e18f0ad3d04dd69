#pragma once

// The GUI's two shaders. Vertex colours are sRGB-encoded, as Dear ImGui
// gives them; the window image is an sRGB format that encodes what is
// written, so the fragment shader writes the linear value and the colour
// reaches the screen as it was given. Textures are sampled as linear
// values (an sRGB image through its sRGB view), so only the vertex colour
// is decoded.

namespace render_platform::window::detail {

inline constexpr const char* kGuiVertexPath = "window/gui.vert";
inline constexpr const char* kGuiFragmentPath = "window/gui.frag";

inline constexpr const char* kGuiVertex = R"(#version 450
layout(location = 0) in vec2 in_position;
layout(location = 1) in vec2 in_uv;
layout(location = 2) in vec4 in_color;
layout(push_constant) uniform Frame {
    vec2 scale;
    vec2 translate;
} frame;
layout(location = 0) out vec2 out_uv;
layout(location = 1) out vec4 out_color;
void main() {
    out_uv = in_uv;
    out_color = in_color;
    // GUI pixels grow downwards; clip space has y up.
    vec2 clip = in_position * frame.scale + frame.translate;
    gl_Position = vec4(clip.x, -clip.y, 0.0, 1.0);
}
)";

inline constexpr const char* kGuiFragment = R"(#version 450
layout(location = 0) in vec2 in_uv;
layout(location = 1) in vec4 in_color;
layout(set = 0, binding = 0) uniform sampler2D atlas;
layout(location = 0) out vec4 out_color;
vec3 srgb_decode(vec3 c) {
    return mix(c / 12.92, pow((c + 0.055) / 1.055, vec3(2.4)), step(vec3(0.04045), c));
}
void main() {
    vec4 texel = texture(atlas, in_uv);
    out_color = vec4(srgb_decode(in_color.rgb) * texel.rgb, in_color.a * texel.a);
}
)";

}  // namespace render_platform::window::detail
