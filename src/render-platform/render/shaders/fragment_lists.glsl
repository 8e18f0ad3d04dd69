// Per-pixel fragment lists of order-independent transparency (set 3 of a
// blended pass): `heads` holds each pixel's newest node, `nodes` the
// fragments linked towards older ones, `fragment_count` every fragment
// asked for, so that what did not fit is known after the frame.
#ifndef FRAGMENT_LISTS_GLSL
#define FRAGMENT_LISTS_GLSL

const uint FRAGMENT_LIST_END = 0xffffffffu;

struct FragmentNode {
    uvec2 color;  // rgba as four halves
    float depth;
    uint next;
};

layout(set = 3, binding = 0, r32ui) uniform coherent uimage2D fragment_heads;
layout(std430, set = 3, binding = 1) coherent buffer FragmentNodes {
    FragmentNode nodes[];
} fragment_nodes;
layout(std430, set = 3, binding = 2) coherent buffer FragmentCount {
    uint count;
} fragment_count;

#endif
