/*
 * Keeps GPU copies of meshes, images and storage buffers, keyed by asset id and made on first
 * request. A lookup tries the cache, then the asset store, and then creates and fills the GPU
 * object. `apply_events` drops the entries of changed assets, so it has to run before the lookups
 * that should see a change. For meshes and images the cache also remembers failures, as an empty
 * optional, until an event for that asset clears them.
 */
#include <render_platform/render/render_assets.hpp>
#include <render_platform/render/render_device.hpp>

#include <vorrik_log/log.hpp>
#include <vorrik_utils/error.hpp>

#include <algorithm>
#include <cstring>
#include <span>

namespace render_platform::render {
namespace {

constexpr std::string_view kLogTarget = "render_platform::render";

// A view, not a copy: it holds as long as the vector is neither destroyed nor resized.
std::span<const std::byte> as_bytes(const std::vector<std::uint8_t>& data) {
    return std::as_bytes(std::span<const std::uint8_t>(data));
}

}  // namespace

// Five formats have no counterpart and give nullopt, which `RenderAssets::image` turns into a null
// image.
std::optional<gpu::Format> to_gpu_format(TextureFormat format) noexcept {
    switch (format) {
        case TextureFormat::rgba8_unorm: return gpu::Format::rgba8_unorm;
        case TextureFormat::rgba8_unorm_srgb: return gpu::Format::rgba8_srgb;
        case TextureFormat::rgba16_float: return gpu::Format::rgba16_float;
        case TextureFormat::r32_float: return gpu::Format::r32_float;
        case TextureFormat::r32_uint: return gpu::Format::r32_uint;
        case TextureFormat::depth32_float: return gpu::Format::d32_float;
        case TextureFormat::bc3_rgba_unorm: return gpu::Format::bc3_unorm;
        case TextureFormat::bc3_rgba_unorm_srgb: return gpu::Format::bc3_srgb;
        case TextureFormat::rgba32_float: return gpu::Format::rgba32_float;
        case TextureFormat::r8_unorm:
        case TextureFormat::rg8_unorm:
        case TextureFormat::r16_unorm:
        case TextureFormat::rg16_unorm:
        case TextureFormat::rgba16_unorm: return std::nullopt;
    }
    return std::nullopt;
}

// Not a full inverse of `to_gpu_format`: any format without a case of its own comes back as
// rgba8_unorm.
TextureFormat format_from_gpu(gpu::Format format) noexcept {
    switch (format) {
        case gpu::Format::rgba8_srgb: return TextureFormat::rgba8_unorm_srgb;
        case gpu::Format::rgba16_float: return TextureFormat::rgba16_float;
        case gpu::Format::r32_float: return TextureFormat::r32_float;
        case gpu::Format::r32_uint: return TextureFormat::r32_uint;
        case gpu::Format::d32_float: return TextureFormat::depth32_float;
        case gpu::Format::bc3_unorm: return TextureFormat::bc3_rgba_unorm;
        case gpu::Format::bc3_srgb: return TextureFormat::bc3_rgba_unorm_srgb;
        case gpu::Format::rgba32_float: return TextureFormat::rgba32_float;
        default: return TextureFormat::rgba8_unorm;
    }
}

// Erases the cached copies of assets that had an event since the last call and leaves the
// rebuilding to the next lookup. Each asset type has a cursor of its own, so the three caches
// advance independently.
template <class T, class Map>
void RenderAssets::forget_changed(app::World& world, Cursor<T>& cursor, Map& map) {
    const auto* events = world.get_resource<app::Events<app::AssetEvent<T>>>();
    if (events == nullptr) return;
    for (const app::AssetEvent<T>& event : typename app::Events<app::AssetEvent<T>>::Range(*events, cursor.next)) {
        // An addition is passed over because a copy made before the event is read here would be
        // thrown away and uploaded again. Erasing also removes a remembered failure, which gives a
        // modified asset another try.
        if (!event.template is<typename app::AssetEvent<T>::Added>()) map.erase(event.id());
    }
    // Moved past the last event, so the next call does not erase copies rebuilt in the meantime.
    cursor.next = events->next_id();
}

void RenderAssets::apply_events(app::World& world) {
    forget_changed(world, mesh_cursor_, meshes_);
    forget_changed(world, image_cursor_, images_);
    forget_changed(world, buffer_cursor_, buffers_);
}

// The pointer leads into the cache, so it must not be kept across an `apply_events` that may erase
// the entry. Null means that there is nothing to draw, whether the mesh is absent, invalid or
// without indices.
const GpuMesh* RenderAssets::mesh(const app::Assets<Mesh>& meshes, app::AssetId<Mesh> id) {
    // No entry means not uploaded yet, an empty one that the mesh was refused.
    if (const auto found = meshes_.find(id); found != meshes_.end()) return found->second ? &*found->second : nullptr;
    const Mesh* mesh = meshes.get(id);
    if (mesh == nullptr) return nullptr;
    try {
        // Has to precede the interleaving, which reads normals, uvs and tangents at every
        // position's index without checking.
        mesh->validate();
    } catch (const vorrik_utils::Error& error) {
        vorrik_log::error(kLogTarget, "mesh {} is not drawn: {}", app::debug_string(id.value()), error.what());
        // Remembered, so the mesh is neither checked nor logged again on each frame.
        meshes_.emplace(id, std::nullopt);
        return nullptr;
    }
    // Returns before a buffer of zero bytes would be requested. Nothing is cached here, so the
    // next lookup looks again.
    if (mesh->indices.empty()) return nullptr;
    const bool tangents = mesh->tangents.has_value();
    // 3 for position, 3 for normal and 2 for uv, 32 bytes per vertex; a tangent adds 4 floats and
    // makes it 48. The order of the inserts below is the vertex layout, and `has_tangents` tells
    // which of the two applies.
    const std::size_t floats = tangents ? 12 : 8;
    std::vector<float> interleaved;
    interleaved.reserve(mesh->positions.size() * floats);
    for (std::size_t i = 0; i < mesh->positions.size(); ++i) {
        interleaved.insert(interleaved.end(), mesh->positions[i].data(), mesh->positions[i].data() + 3);
        interleaved.insert(interleaved.end(), mesh->normals[i].data(), mesh->normals[i].data() + 3);
        interleaved.insert(interleaved.end(), mesh->uvs[i].data(), mesh->uvs[i].data() + 2);
        if (tangents) interleaved.insert(interleaved.end(), (*mesh->tangents)[i].data(), (*mesh->tangents)[i].data() + 4);
    }
    GpuMesh gpu_mesh;
    gpu_mesh.has_tangents = tangents;
    gpu_mesh.index_count = static_cast<std::uint32_t>(mesh->indices.size());
    const auto vertex_bytes = std::as_bytes(std::span<const float>(interleaved));
    const auto index_bytes = std::as_bytes(std::span<const std::uint32_t>(mesh->indices));
    gpu_mesh.vertices = context_->create_buffer({"mesh_vertices", vertex_bytes.size(), gpu::BufferUsage::vertex | gpu::BufferUsage::copy_dst});
    gpu_mesh.indices = context_->create_buffer({"mesh_indices", index_bytes.size(), gpu::BufferUsage::index | gpu::BufferUsage::copy_dst});
    context_->write_buffer(gpu_mesh.vertices, 0, vertex_bytes);
    context_->write_buffer(gpu_mesh.indices, 0, index_bytes);
    // Entered last: if creating or writing a buffer throws, no half-filled entry stays behind.
    return &*meshes_.emplace(id, std::move(gpu_mesh)).first->second;
}

// Like `mesh`, returns null for anything that cannot be shown and a pointer into the cache
// otherwise.
const gpu::Image* RenderAssets::image(const app::Assets<Image>& images, app::AssetId<Image> id) {
    if (const auto found = images_.find(id); found != images_.end()) return found->second ? &*found->second : nullptr;
    const Image* image = images.get(id);
    if (image == nullptr) return nullptr;
    // An image in a format the GPU layer lacks is shown as missing.
    const std::optional<gpu::Format> format = to_gpu_format(image->format);
    if (!format) return nullptr;
    gpu::ImageDesc desc;
    desc.label = "image";
    desc.width = image->width;
    desc.height = image->height;
    desc.layers = image->array_layers;
    desc.mip_levels = image->mip_level_count;
    desc.format = *format;
    // Any view other than cube or array is made as a plain 2D image.
    desc.kind = image->view == TextureViewDimension::cube       ? gpu::ImageKind::cube
                : image->view == TextureViewDimension::d2_array ? gpu::ImageKind::d2_array
                                                                : gpu::ImageKind::d2;
    const bool depth = image->format == TextureFormat::depth32_float;
    const bool compressed = is_block_compressed(image->format);
    desc.usage = gpu::ImageUsage::sampled | gpu::ImageUsage::copy_src | gpu::ImageUsage::copy_dst;
    // Block-compressed images cannot be rendered to, so they get no attachment usage; the others
    // get the one that fits their format.
    if (!compressed) desc.usage = desc.usage | (depth ? gpu::ImageUsage::depth_attachment : gpu::ImageUsage::color_attachment);
    if (has(image->usage, TextureUsages::storage_binding)) desc.usage = desc.usage | gpu::ImageUsage::storage;
    std::optional<gpu::Image> made;
    try {
        // The creation alone is guarded: an error thrown by the writes below reaches the caller.
        made = context_->create_image(desc);
    } catch (const gpu::GpuError& error) {
        // Refused once: an image the device cannot hold would otherwise
        // fail every frame that uses it.
        vorrik_log::error(kLogTarget, "image {} is not drawn: {}", app::debug_string(id.value()), error.what());
        images_.emplace(id, std::nullopt);
        return nullptr;
    }
    gpu::Image& gpu_image = *made;
    // The equality keeps every `subspan` below within the data. An image with data of another
    // size, or none, is still created and cached, but its contents are not written.
    if (image->data.size() == image->byte_size()) {
        const auto bytes = as_bytes(image->data);
        std::size_t offset = 0;
        // `data` holds layer after layer, each with its levels from largest to smallest. For 4x4
        // rgba8 with three levels, a layer is 64 + 16 + 4 = 84 bytes, so layer 1 starts at byte
        // 84. The sizes have to be those `byte_size` sums, or the offsets drift.
        for (std::uint32_t layer = 0; layer < image->array_layers; ++layer) {
            for (std::uint32_t level = 0; level < image->mip_level_count; ++level) {
                const std::size_t size =
                    level_byte_size(image->format, std::max(image->width >> level, 1u), std::max(image->height >> level, 1u));
                context_->write_image(gpu_image, layer, bytes.subspan(offset, size), level);
                offset += size;
            }
        }
    }
    return &*images_.emplace(id, std::move(made)).first->second;
}

// Follows the same path as the other lookups, but this cache has no entry for failure: an error
// from the GPU layer passes to the caller and the next lookup tries again.
const gpu::Buffer* RenderAssets::storage_buffer(const app::Assets<ShaderStorageBuffer>& buffers, app::AssetId<ShaderStorageBuffer> id) {
    if (const auto found = buffers_.find(id); found != buffers_.end()) return &found->second;
    const ShaderStorageBuffer* buffer = buffers.get(id);
    // An empty buffer counts as missing, which avoids a request for zero bytes.
    if (buffer == nullptr || buffer->data.empty()) return nullptr;
    // On a software device all memory is host memory: a host-visible buffer
    // costs nothing and lets the host read it in place.
    const gpu::MemoryLocation location = context_->features().software ? gpu::MemoryLocation::readback : gpu::MemoryLocation::device;
    gpu::Buffer gpu_buffer = context_->create_buffer(
        {"storage_buffer", buffer->data.size(), gpu::BufferUsage::storage | gpu::BufferUsage::copy_src | gpu::BufferUsage::copy_dst, location});
    context_->write_buffer(gpu_buffer, 0, as_bytes(buffer->data));
    return &buffers_.emplace(id, std::move(gpu_buffer)).first->second;
}

}  // namespace render_platform::render
