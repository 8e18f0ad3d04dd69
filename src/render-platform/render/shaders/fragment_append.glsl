// Appends a blended fragment to its pixel's list instead of blending it.
// Needs fragment_lists.glsl.

layout(push_constant) uniform FragmentAppend {
    // Fragments at or below this alpha are left out.
    float alpha_threshold;
} fragment_append;

void append_fragment(vec4 color) {
    if (color.a <= fragment_append.alpha_threshold) return;
    uint index = atomicAdd(fragment_count.count, 1u);
    // Past the buffer the fragment is only counted: the buffer grows for the next frame.
    if (index >= uint(fragment_nodes.nodes.length())) return;
    uint next = imageAtomicExchange(fragment_heads, ivec2(gl_FragCoord.xy), index);
    fragment_nodes.nodes[index] = uvec4(packHalf2x16(color.rg), packHalf2x16(color.ba), floatBitsToUint(gl_FragCoord.z), next);
}
