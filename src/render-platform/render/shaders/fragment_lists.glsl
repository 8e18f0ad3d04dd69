// Per-pixel fragment lists of order-independent transparency (set 3 of a
// blended pass): `heads` holds each pixel's newest node, `nodes` the
// fragments linked towards older ones (an index past the buffer, as the
// heads' cleared 0xffffffff, ends a list), `fragment_count` every fragment
// asked for, so that what did not fit is known after the frame.
#ifndef FRAGMENT_LISTS_GLSL
#define FRAGMENT_LISTS_GLSL

// A node: rgba as four halves in x and y, the depth's bits in z, the
// index of the pixel's next node in w. Read back only in a later pass, so
// nothing needs to be coherent within the one that writes them.
layout(set = 3, binding = 0, r32ui) uniform uimage2D fragment_heads;
layout(std430, set = 3, binding = 1) buffer FragmentNodes {
    uvec4 nodes[];
} fragment_nodes;
layout(std430, set = 3, binding = 2) buffer FragmentCount {
    uint count;
} fragment_count;

#endif
