/*
 * Writes the batch output images to PNG files, reading each one back from the GPU first. Images
 * that hold integer ids are converted to floats on the way, so that they can be written as grey
 * levels. A failure is logged and ends only that one image; the remaining images are still tried.
 */
#include <batch_render/systems.hpp>

#include <render_platform/render/render_assets.hpp>

#include <render_platform/app/assets.hpp>

#include <render_platform/gpu/png.hpp>

#include <vorrik_log/log.hpp>

#include <cstring>
#include <string>

namespace batch_render {
namespace app = render_platform::app;
namespace gpu = render_platform::gpu;
namespace rr = render_platform::render;

namespace {

/// Segmentation ids as 16-bit grey, one level per id (ids above 65535 saturate).
gpu::ImageData ids_as_grey(gpu::ImageData ids) {
    // Each four-byte id is replaced in place by a float of the same size: id 300 becomes 300.0.
    // Floats hold integers exactly up to 2^24, so nothing is lost below the 16-bit limit.
    for (std::size_t at = 0; at + 4 <= ids.bytes.size(); at += 4) {
        std::uint32_t id = 0;
        std::memcpy(&id, ids.bytes.data() + at, 4);
        const auto value = static_cast<float>(id);
        std::memcpy(ids.bytes.data() + at, &value, 4);
    }
    ids.format = gpu::Format::r32_float;
    return ids;
}

void save(app::World& world, const app::Handle<rr::Image>& handle, const std::filesystem::path& path) {
    auto found = world.get_resource_mut<rr::RenderAssets>();
    rr::RenderAssets* store = found ? &found.bypass_change_detection() : nullptr;
    const gpu::Image* image = store == nullptr ? nullptr : store->image(world.resource<app::Assets<rr::Image>>(), handle.id());
    if (image == nullptr) {
        vorrik_log::error("batch_render", "{} was not written: the output image is not on the GPU", path.string());
        return;
    }
    auto data = store->context().read_image(*image);
    if (!data.ok()) {
        vorrik_log::error("batch_render", "{} was not written: {}", path.string(), data.error().what());
        return;
    }
    const bool ids = data.value().format == gpu::Format::r32_uint;
    gpu::PngOptions options;
    // One unit per grey level makes id 300 come out as level 300.
    if (ids) options.grey_per_unit = 1.0;
    const auto failure = gpu::write_png(path, ids ? ids_as_grey(std::move(data.value())) : data.value(), options);
    if (failure) vorrik_log::error("batch_render", "{} was not written: {}", path.string(), failure->what());
}

}  // namespace

void export_images(app::World& world, const std::filesystem::path& directory) {
    // A copy of the records, so the loop holds no reference into the world while save borrows it
    // mutably. The position in this list becomes the number in the file name.
    const auto images = world.resource<types::BatchRenderOutputs>().images;
    for (std::size_t i = 0; i < images.size(); ++i) {
        if (images[i].color) save(world, *images[i].color, directory / ("screen_shot_color_" + std::to_string(i) + ".png"));
        if (images[i].depth) save(world, *images[i].depth, directory / ("screen_shot_depth_" + std::to_string(i) + ".png"));
    }
}

}  // namespace batch_render
