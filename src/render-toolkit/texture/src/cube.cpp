/*
 * Assembles images from raw pixels: 2D textures that may be BC3, cubes from six stacked faces,
 * face strips cut out of a skybox grid, and cubes to be filled later. A cube is first a plain 2D
 * image, one face wide and six faces high, and is then relabelled as six layers without moving a
 * byte. The grid cutter produces the same stacked shape but keeps the source's pixel layout,
 * whereas the cube builder takes RGBA8.
 */
#include <render_toolkit/io/texture/build.hpp>

#include <vorrik_log/log.hpp>

#include <fmt/format.h>

#include <array>
#include <cstring>
#include <optional>

namespace render_toolkit::io::texture {

namespace render = render_platform::render;

namespace {

constexpr std::string_view kLogTarget = "render_toolkit::io::texture";
// Indexed by face number, so the order must follow the numeric values of the face kinds in
// `SkyboxLayout`.
constexpr std::array<std::string_view, FACE_COUNT> kFaceNames{"Right", "Left", "Up", "Down", "Front", "Back"};

render::Image procedural_rgba8(std::vector<std::uint8_t> rgba, std::uint32_t width, std::uint32_t height) {
    render::Image image = render::Image::from_pixels(width, height, render::TextureFormat::rgba8_unorm_srgb, std::move(rgba));
    image.sampler = procedural_sampler();
    image.asset_usage = render::RenderAssetUsages::render_world;
    return image;
}

// Takes the size from the levels, which is the padded one: a 17x17 request ends up as a 20x20
// image.
render::Image from_levels(CompressedLevels levels) {
    render::Image image;
    image.width = levels.width;
    image.height = levels.height;
    image.format = levels.format;
    image.mip_level_count = levels.mip_level_count;
    image.data = std::move(levels.data);
    image.sampler = procedural_sampler();
    image.asset_usage = render::RenderAssetUsages::render_world;
    return image;
}

}  // namespace

// Changes the sizes alone. Rows are stored top to bottom, so each layer is already one contiguous
// run: 64x384 with 6 layers becomes six layers of 64x64. The zero test must come before the
// remainder. On false the image is untouched.
bool reinterpret_stacked_2d_as_array(render::Image& image, std::uint32_t layers) {
    if (layers == 0 || image.array_layers != 1 || image.height % layers != 0) return false;
    image.height /= layers;
    image.array_layers = layers;
    return true;
}

// Pixels are taken as sRGB on every path. If either side is below the minimum the image stays
// RGBA8; otherwise it becomes BC3, with or without a mip chain.
render::Image create_d2_image_maybe_compressed(std::vector<std::uint8_t> rgba, std::uint32_t width, std::uint32_t height, bool mips) {
    if (width < kMinCompressedSide || height < kMinCompressedSide) {
        render::Image image = procedural_rgba8(std::move(rgba), width, height);
        if (mips) gen_procedural_mipmap(image);
        return image;
    }
    if (!mips) return from_levels(compress_rgba8_to_gpu(rgba, width, height, true));
    auto chain = compress_rgba8_raw_to_gpu_with_mips(std::move(rgba), width, height, true);
    if (auto* back = std::get_if<std::vector<std::uint8_t>>(&chain)) return procedural_rgba8(std::move(*back), width, height);
    return from_levels(std::move(std::get<CompressedLevels>(chain)));
}

render::Image create_cube_image(std::vector<std::uint8_t> rgba, std::uint32_t width, std::uint32_t height) {
    // The product is taken in 64 bits so six times a large width cannot wrap. Width 0 needs its
    // own test, since 0 x 0 would satisfy the ratio.
    if (width == 0 || std::uint64_t{height} != std::uint64_t{width} * FACE_COUNT) {
        throw TextureError(fmt::format("a cube image needs six square faces stacked ({} x {} pixels), got {}x{}", width,
                                       std::uint64_t{width} * FACE_COUNT, width, height));
    }
    if (rgba.size() != std::size_t(width) * height * 4) {
        throw TextureError(fmt::format("a cube image of {}x{} needs {} bytes, got {}", width, height, std::size_t(width) * height * 4, rgba.size()));
    }
    render::Image image = procedural_rgba8(std::move(rgba), width, height);
    reinterpret_stacked_2d_as_array(image, FACE_COUNT);
    image.view = render::TextureViewDimension::cube;
    return image;
}

// Works in two passes: find which cell holds each face, then copy the cells into a strip in face
// order. A 2048x1536 image with 3 rows and 4 columns has 512x512 cells and gives a 512x3072 strip.
DynamicImage extract_skybox_cubemap(const SkyboxGrid& grid, const DynamicImage& image) {
    if (grid.rows == 0 || grid.cols == 0) {
        throw TextureError(fmt::format("a skybox grid needs at least one row and one column, got {} rows and {} columns", grid.rows, grid.cols));
    }
    // Integer division leaves remainder pixels at the right and bottom edges unused: 1030 pixels
    // over 4 columns give cells of 257 and skip the last 2.
    const std::uint32_t cell_w = image.width / grid.cols;
    const std::uint32_t cell_h = image.height / grid.rows;
    if (cell_w == 0 || cell_h == 0) {
        throw TextureError(fmt::format("an image of {}x{} is too small for a skybox grid of {} rows and {} columns", image.width, image.height,
                                       grid.rows, grid.cols));
    }
    if (cell_w != cell_h) {
        throw TextureError(fmt::format("a skybox grid of {} rows and {} columns needs square cells, and an image of {}x{} gives cells of {}x{}",
                                       grid.rows, grid.cols, image.width, image.height, cell_w, cell_h));
    }
    std::array<std::optional<std::size_t>, FACE_COUNT> faces;
    // Layout entries beyond the grid are ignored, and a layout shorter than the grid leaves the
    // remaining cells unread.
    const std::size_t cells = std::min<std::size_t>(std::size_t(grid.rows) * grid.cols, grid.layout.size());
    for (std::size_t cell = 0; cell < cells; ++cell) {
        const SkyboxLayout kind = grid.layout[cell];
        if (kind == SkyboxLayout::Unsupported) {
            vorrik_log::error(kLogTarget, "skybox grid cell {} is of an unsupported kind; it is dropped", cell);
        } else if (kind != SkyboxLayout::Ignore) {
            faces[static_cast<std::size_t>(kind)] = cell;  // a later cell of the same face replaces an earlier one
        }
    }
    // Every face must have a cell before the copy below dereferences the optionals.
    for (std::size_t face = 0; face < FACE_COUNT; ++face) {
        if (!faces[face]) throw TextureError(fmt::format("the skybox grid layout names no `{}` face", kFaceNames[face]));
    }
    const std::size_t px = image.pixel_bytes();
    DynamicImage strip;
    strip.layout = image.layout;
    strip.width = cell_w;
    strip.height = cell_h * FACE_COUNT;
    strip.bytes.resize(std::size_t(strip.width) * strip.height * px);
    for (std::size_t face = 0; face < FACE_COUNT; ++face) {
        const std::size_t cell = *faces[face];
        // Cells count row by row: in a grid of 4 columns with 512-pixel cells, cell 6 is column 2
        // of row 1 and starts at (1024, 512).
        const std::size_t x0 = (cell % grid.cols) * cell_w;
        const std::size_t y0 = (cell / grid.cols) * cell_h;
        for (std::uint32_t y = 0; y < cell_h; ++y) {
            // The strip's rows are one cell wide while the source's span the whole image, so each
            // pixel row is copied on its own.
            std::memcpy(&strip.bytes[((face * cell_h + y) * cell_w) * px], &image.bytes[((y0 + y) * image.width + x0) * px], cell_w * px);
        }
    }
    return strip;
}

// Storage binding lets a shader write the cube, and without `zeroed` the image carries no pixel
// data.
render::Image environment_placeholder(std::uint32_t side, std::uint32_t levels, bool zeroed) {
    render::Image image;
    image.width = side;
    image.height = side;
    image.array_layers = FACE_COUNT;
    image.mip_level_count = levels;
    image.format = render::TextureFormat::rgba16_float;
    image.view = render::TextureViewDimension::cube;
    image.usage = render::TextureUsages::copy_dst | render::TextureUsages::texture_binding | render::TextureUsages::storage_binding;
    image.asset_usage = render::RenderAssetUsages::render_world;
    image.data.clear();
    // Comes after the sizes, levels and format are set, as the byte count depends on them. Zero
    // bytes read as 0.0 in half floats.
    if (zeroed) image.data.assign(image.byte_size(), 0);
    return image;
}

}  // namespace render_toolkit::io::texture
