#version 450

// The id of the drawn mesh, whatever the fragment: no alpha test, so the
// whole coverage of a cut-out material writes it.

layout(set = 3, binding = 0) uniform SegmentationUniform {
    uint semantic_id;
};

layout(location = 0) out uint out_id;

void main() {
    out_id = semantic_id;
}
