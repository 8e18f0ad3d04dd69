#pragma once

// Draws runs of consecutive records that share a pipeline, mesh and material
// as one instanced draw each, binding only what changed since the previous
// draw: the rasteriser revalidates its state on every bind.

#include <render_platform/gpu/frame.hpp>
#include <render_platform/render/render_assets.hpp>

#include <vulkan/vulkan.h>

#include <cstddef>
#include <cstdint>

namespace render_platform::render::detail {

// The end of the run starting at `begin`: the first index before `end` whose
// record `same(index)` refuses to draw with the run's first.
template <class Same>
std::size_t run_end(std::size_t begin, std::size_t end, Same same) {
    std::size_t run = begin + 1;
    while (run < end && same(run)) ++run;
    return run;
}

class InstancedRuns {
public:
    // A new pipeline may lay out its material set otherwise: bind it again.
    void pipeline_bound() { material_ = VK_NULL_HANDLE; }

    // A null material leaves the bound one (a caster that samples none).
    void draw(gpu::CommandRecorder& commands, VkDescriptorSet material, const GpuMesh& mesh, std::size_t first, std::size_t end) {
        if (material != VK_NULL_HANDLE && material != material_) {
            commands.bind_group(2, material);
            material_ = material;
        }
        if (mesh_ != &mesh) {
            commands.bind_vertex_buffer(0, mesh.vertices);
            commands.bind_index_buffer(mesh.indices);
            mesh_ = &mesh;
        }
        commands.draw_indexed(mesh.index_count, static_cast<std::uint32_t>(end - first), 0, 0, static_cast<std::uint32_t>(first));
    }

private:
    VkDescriptorSet material_ = VK_NULL_HANDLE;
    const GpuMesh* mesh_ = nullptr;
};

}  // namespace render_platform::render::detail
