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

void main() {
    uint capacity = uint(fragment_nodes.nodes.length());
    uint index = imageLoad(fragment_heads, ivec2(gl_FragCoord.xy)).r;
    if (index >= capacity) discard;
    // Nearest first; an empty layer has depth -1, farther than any fragment.
    // Each fragment is carried down the layers, trading places with every
    // farther one, so the layers are indexed by constants and stay in registers.
    vec4 layers[LAYER_COUNT];
    float depths[LAYER_COUNT];
    for (int i = 0; i < LAYER_COUNT; ++i) {
        layers[i] = vec4(0.0);
        depths[i] = -1.0;
    }
    // Every node is linked once, so the walk ends within the buffer's length.
    for (uint steps = 0u; index < capacity && steps < capacity; ++steps) {
        uvec4 node = fragment_nodes.nodes[index];
        index = node.w;
        vec4 c = vec4(unpackHalf2x16(node.x), unpackHalf2x16(node.y));
        vec4 carried = vec4(c.rgb * c.a, c.a);
        float depth = uintBitsToFloat(node.z);
        // Reverse Z: a larger depth is nearer.
        for (int i = 0; i < LAYER_COUNT; ++i) {
            bool nearer = depth > depths[i];
            vec4 layer = layers[i];
            float layer_depth = depths[i];
            layers[i] = nearer ? carried : layer;
            depths[i] = nearer ? depth : layer_depth;
            carried = nearer ? layer : carried;
            depth = nearer ? layer_depth : depth;
        }
        // What fell off the end lies behind the last layer: merged into it.
        layers[LAYER_COUNT - 1] = over(layers[LAYER_COUNT - 1], carried);
    }
    // Front to back: each layer under what the nearer ones leave through.
    vec4 color = vec4(0.0);
    for (int i = 0; i < LAYER_COUNT; ++i) color = over(color, layers[i]);
    out_color = color;
}
