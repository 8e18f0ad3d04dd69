#version 450
// Blends each pixel's fragment list over the opaque colour: the
// LAYER_COUNT nearest fragments in depth order, the farther ones merged
// into the last kept layer. Premultiplied output, blended by the pipeline.
// One variant per layer count: the layers stay in registers.
#include "fragment_lists.glsl"

layout(location = 0) out vec4 out_color;

// `front` seen over `back`, both premultiplied.
vec4 over(vec4 front, vec4 back) {
    return front + (1.0 - front.a) * back;
}

// A node's packed colour, premultiplied.
vec4 premultiplied(uvec2 packed) {
    vec4 c = vec4(unpackHalf2x16(packed.x), unpackHalf2x16(packed.y));
    return vec4(c.rgb * c.a, c.a);
}

void main() {
    uint capacity = uint(fragment_nodes.nodes.length());
    uint index = imageLoad(fragment_heads, ivec2(gl_FragCoord.xy)).r;
    if (index >= capacity) discard;
    // Nearest first; an empty layer has depth -1, farther than any fragment.
    // Each fragment is carried down the layers, trading places with every
    // farther one, so the layers are indexed by constants and stay in
    // registers. The layers before the last stay packed as their nodes
    // hold them (fewer registers, fewer selects per trade); only the last
    // one, which the farther fragments merge into, is kept unpacked.
    // (Sized LAYER_COUNT so that one layer needs no empty array.)
    uvec2 layers[LAYER_COUNT];
    float depths[LAYER_COUNT];
    for (int i = 0; i < LAYER_COUNT; ++i) {
        layers[i] = uvec2(packHalf2x16(vec2(0.0)));
        depths[i] = -1.0;
    }
    vec4 last = vec4(0.0);
    // Every node is linked once, so the walk ends within the buffer's length.
    for (uint steps = 0u; index < capacity && steps < capacity; ++steps) {
        uvec4 node = fragment_nodes.nodes[index];
        index = node.w;
        uvec2 carried = node.xy;
        float depth = uintBitsToFloat(node.z);
        // Reverse Z: a larger depth is nearer.
        for (int i = 0; i < LAYER_COUNT - 1; ++i) {
            bool nearer = depth > depths[i];
            uvec2 layer = layers[i];
            float layer_depth = depths[i];
            layers[i] = nearer ? carried : layer;
            depths[i] = nearer ? depth : layer_depth;
            carried = nearer ? layer : carried;
            depth = nearer ? layer_depth : depth;
        }
        // What falls off the end lies behind the last layer: merged into it.
        vec4 arriving = premultiplied(carried);
        bool nearer = depth > depths[LAYER_COUNT - 1];
        depths[LAYER_COUNT - 1] = nearer ? depth : depths[LAYER_COUNT - 1];
        last = nearer ? over(arriving, last) : over(last, arriving);
    }
    // Front to back: each layer under what the nearer ones leave through.
    vec4 color = vec4(0.0);
    for (int i = 0; i < LAYER_COUNT - 1; ++i) color = over(color, premultiplied(layers[i]));
    out_color = over(color, last);
}
