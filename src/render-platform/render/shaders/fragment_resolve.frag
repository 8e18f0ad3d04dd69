#version 450
// Blends each pixel's fragment list over the opaque colour: the
// `layer_count` nearest fragments in depth order, the farther ones merged
// into the last kept layer. Premultiplied output, blended by the pipeline.
#include "fragment_lists.glsl"

const int MAX_LAYERS = 32;

layout(push_constant) uniform FragmentResolve {
    int layer_count;
} resolve;

layout(location = 0) out vec4 out_color;

// `front` seen over `back`, both premultiplied.
vec4 over(vec4 front, vec4 back) {
    return front + (1.0 - front.a) * back;
}

void main() {
    vec4 layers[MAX_LAYERS];
    float depths[MAX_LAYERS];
    int kept = 0;
    int limit = clamp(resolve.layer_count, 1, MAX_LAYERS);
    uint capacity = uint(fragment_nodes.nodes.length());
    uint index = imageLoad(fragment_heads, ivec2(gl_FragCoord.xy)).r;
    // Every node is linked once, so the walk ends within the buffer's length.
    for (uint steps = 0u; index < capacity && steps < capacity; ++steps) {
        FragmentNode node = fragment_nodes.nodes[index];
        index = node.next;
        vec4 c = vec4(unpackHalf2x16(node.color.x), unpackHalf2x16(node.color.y));
        vec4 p = vec4(c.rgb * c.a, c.a);
        float d = node.depth;
        // Reverse Z: a larger depth is nearer.
        if (kept == limit && d <= depths[kept - 1]) {
            layers[kept - 1] = over(layers[kept - 1], p);
            continue;
        }
        bool full = kept == limit;
        vec4 evicted = full ? layers[kept - 1] : vec4(0.0);
        int at = full ? kept - 1 : kept;
        while (at > 0 && depths[at - 1] < d) {
            layers[at] = layers[at - 1];
            depths[at] = depths[at - 1];
            --at;
        }
        layers[at] = p;
        depths[at] = d;
        if (full) {
            layers[kept - 1] = over(layers[kept - 1], evicted);
        } else {
            ++kept;
        }
    }
    if (kept == 0) discard;
    // Front to back: each layer under what the nearer ones leave through.
    vec4 color = vec4(0.0);
    for (int i = 0; i < kept; ++i) color = over(color, layers[i]);
    out_color = color;
}
