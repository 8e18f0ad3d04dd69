#pragma once

// The GPU copies of the stores' assets (a resource kept by the render step).
// A copy is made on first use and dropped when its asset is modified or
// removed, so the next use uploads the new value. Later render steps fetch
// the GPU image of an `Image` or the buffer of a `ShaderStorageBuffer` here.

#include <render_platform/render/image.hpp>
#include <render_platform/render/mesh.hpp>
#include <render_platform/render/storage_buffer.hpp>

#include <render_platform/app/asset_id.hpp>
#include <render_platform/app/assets.hpp>
#include <render_platform/app/world.hpp>

#include <render_platform/gpu/context.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>

namespace render_platform::render {

struct GpuMesh {
    gpu::Buffer vertices;
    gpu::Buffer indices;
    std::uint32_t index_count = 0;
    bool has_tangents = false;
};

class RenderAssets {
public:
    explicit RenderAssets(std::shared_ptr<gpu::GpuContext> context) : context_(std::move(context)) {}

    /// Drops the copies of assets modified or removed since the last call.
    void apply_events(app::World& world);

    /// Null when the asset is not in the store. Meshes failing validation
    /// and images the device refuses are logged once and skipped.
    const GpuMesh* mesh(const app::Assets<Mesh>& meshes, app::AssetId<Mesh> id);
    const gpu::Image* image(const app::Assets<Image>& images, app::AssetId<Image> id);
    const gpu::Buffer* storage_buffer(const app::Assets<ShaderStorageBuffer>& buffers, app::AssetId<ShaderStorageBuffer> id);

    gpu::GpuContext& context() noexcept { return *context_; }

private:
    template <class T>
    struct Cursor {
        std::uint64_t next = 0;
    };
    template <class T, class Map>
    void forget_changed(app::World& world, Cursor<T>& cursor, Map& map);

    std::shared_ptr<gpu::GpuContext> context_;
    // Empty for a mesh that failed validation, so it is logged once.
    std::unordered_map<app::AssetId<Mesh>, std::optional<GpuMesh>, app::AssetIdHash> meshes_;
    // Empty for an image the device refused, so it is logged once.
    std::unordered_map<app::AssetId<Image>, std::optional<gpu::Image>, app::AssetIdHash> images_;
    std::unordered_map<app::AssetId<ShaderStorageBuffer>, gpu::Buffer, app::AssetIdHash> buffers_;
    Cursor<Mesh> mesh_cursor_;
    Cursor<Image> image_cursor_;
    Cursor<ShaderStorageBuffer> buffer_cursor_;
};

}  // namespace render_platform::render
