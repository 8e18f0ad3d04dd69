/*
 * Turns a scene's height field entries into sampled grids with heights, spacing and bounds. Files
 * are first read into a buffer map. Each field then takes its raw samples from an in-memory list,
 * a binary file or a PNG, and all three arrive in the same row-by-row form. That form is checked,
 * rescaled so that the lowest sample lies at height 0, and measured for its bounds. Loading
 * consumes the loader, and one bad field throws, so a partial map is never returned.
 */
#include "rararerud/asset/hfield.hpp"

#include <common_compiler/error.hpp>
#include <common_compiler/error_in_file.hpp>
#include <vorrik_utils/path.hpp>
#include <vorrik_utils/png_header.hpp>

#include <fmt/format.h>
#include <png.h>

#include <algorithm>
#include <bit>
#include <cstring>

namespace rararerud::asset {

namespace {

using common_compiler::LoadError;
using rararerud_core::model::hfield::HField;
using tarquen_scene_descriptor::assets::HFieldSource;
using tarquen_scene_descriptor::assets::HFieldSourceType;

constexpr std::string_view kBinaryContentType = "image/vnd.mujoco.hfield";
constexpr std::string_view kPngContentType = "image/png";
// The surface is a solid reaching far below its samples.
constexpr float kBoundBottom = -1000.0f;

std::string debug_path(const std::filesystem::path& path) {
    return fmt::format("\"{}\"", vorrik_utils::path::display(path));
}

// Copies the value out byte by byte, because `offset` need not be aligned for T. No length check
// happens here: the caller must have made sure that `offset + sizeof(T)` bytes exist. The bytes
// are taken in file order, hence the compile-time demand for a little-endian host.
template <class T>
T read_le(std::span<const std::uint8_t> bytes, std::size_t offset) {
    static_assert(std::endian::native == std::endian::little);
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}

enum class Decoder { Binary, Png };

// A recognised content type wins over the file name: "terrain.bin" declared as image/png is
// decoded as PNG. With any other content type the suffix decides, and only all-lower or all-upper
// case matches, so ".Png" is refused.
Decoder choose_decoder(const HFieldSourceType::Path& source, const std::filesystem::path& resolved) {
    if (source.content_type == kBinaryContentType) return Decoder::Binary;
    if (source.content_type == kPngContentType) return Decoder::Png;
    const std::string extension = resolved.extension().string();
    if (extension == ".png" || extension == ".PNG") return Decoder::Png;
    if (extension == ".hfield" || extension == ".HFIELD") return Decoder::Binary;
    throw LoadError::parse("Unsupported file suffix");
}

// The map is keyed by resolved path, so whoever filled it must have resolved against the same
// `base_dir`; otherwise the lookup ends in the invalid-path error.
HFieldSamples file_samples(const HFieldSourceType::Path& source, const std::filesystem::path& base_dir, BufMap& bufs) {
    const std::filesystem::path resolved = resolve(base_dir, source.path);
    auto found = bufs.find(resolved);
    if (found == bufs.end()) {
        throw LoadError::invalid_path(resolved, fmt::format("failed to load buf: {}", vorrik_utils::path::display(resolved)));
    }
    const common_compiler::Bytes bytes = std::move(bufs.extract(found).mapped());
    return common_compiler::naming_file(resolved, [&] {
        return choose_decoder(source, resolved) == Decoder::Png ? decode_png_hfield(bytes)
                                                                : decode_binary_hfield(bytes, resolved);
    });
}

// Grids need two samples along each axis for a finite spacing.
void check_grid(std::string_view name, std::uint64_t nrow, std::uint64_t ncol, std::size_t samples) {
    if (nrow < 2 || ncol < 2) {
        throw LoadError::parse(
            fmt::format("hfield '{}' needs at least 2 rows and 2 columns, has {} rows and {} columns", name, nrow, ncol));
    }
    if (samples != nrow * ncol) {
        throw LoadError::parse(fmt::format("hfield '{}' holds {} samples, {} rows × {} columns need {}", name, samples,
                                           nrow, ncol, nrow * ncol));
    }
}

// Maps the sample range onto 0 to `height_scale`. With samples from 0.2 to 1.0 and a scale of 2,
// the divisor is 0.8, so 0.2 becomes 0, 0.6 becomes 1 and 1.0 becomes 2.
HField build(const std::string& name, const HFieldSource& source, HFieldSamples grid) {
    // Has to come first: it guarantees at least four samples, and the minimum and maximum
    // iterators below may not be dereferenced on an empty list.
    check_grid(name, grid.nrow, grid.ncol, grid.samples.size());
    const auto [min_it, max_it] = std::ranges::minmax_element(grid.samples);
    const float min = *min_it;
    const float max = *max_it == 0.0f ? 1.0f : *max_it;
    // All samples equal and non-zero: a flat field at height 0.
    const float divisor = max - min;
    // Tracks the top of the bounding box after scaling. Starting from 0 keeps the box top at 0 or
    // above even if the scale is negative.
    float highest = 0.0f;
    for (float& sample : grid.samples) {
        sample = divisor == 0.0f ? 0.0f : (sample - min) / divisor * source.height_scale;
        highest = std::max(highest, sample);
    }
    HField field;
    field.heights = std::move(grid.samples);
    field.name = name;
    field.nrow = grid.nrow;
    field.ncol = grid.ncol;
    // `size` holds half extents, and n samples span n - 1 cells. A half extent of 5 with 11
    // columns gives 10 / 10 = 1 per cell. Columns run along x and rows along y.
    field.cell_size = {2.0f * source.size[0] / static_cast<float>(grid.ncol - 1),
                       2.0f * source.size[1] / static_cast<float>(grid.nrow - 1)};
    field.bound.min = {-source.size[0], -source.size[1], kBoundBottom};
    field.bound.max = {source.size[0], source.size[1], highest};
    return field;
}

}  // namespace

// Expects two 32-bit counts, rows then columns, followed by one 32-bit float per sample, row by
// row. A 2 × 3 grid therefore takes exactly 8 + 24 = 32 bytes; shorter and longer files are both
// refused.
HFieldSamples decode_binary_hfield(std::span<const std::uint8_t> bytes, const std::filesystem::path& path) {
    const auto size_error = [&] {
        return LoadError::compile(fmt::format("unexpected file size in file: {}", debug_path(path)));
    };
    if (bytes.size() < 8) throw size_error();
    // Read as signed so that a count with its top bit set shows up as negative and is refused
    // before the widening to unsigned.
    const std::int32_t rows = read_le<std::int32_t>(bytes, 0);
    const std::int32_t cols = read_le<std::int32_t>(bytes, 4);
    if (rows <= 0 || cols <= 0) {
        throw LoadError::parse(fmt::format("non-positive hfield dimensions in file : {}", debug_path(path)));
    }
    HFieldSamples out{static_cast<std::uint64_t>(rows), static_cast<std::uint64_t>(cols), {}};
    const std::uint64_t count = out.nrow * out.ncol;
    // Compared by division: rows × columns × 4 can exceed 64 bits.
    if ((bytes.size() - 8) % 4 != 0 || (bytes.size() - 8) / 4 != count) throw size_error();
    // Allocated only after the count has matched the file's real length, so a false header cannot
    // ask for more memory than the file itself accounts for.
    out.samples.resize(count);
    std::memcpy(out.samples.data(), bytes.data() + 8, 4 * count);
    return out;
}

HFieldSamples decode_png_hfield(std::span<const std::uint8_t> bytes) {
    // The header alone claims the size, and a few bytes of compressed data
    // can claim billions of pixels: checked in 64 bits from the header itself,
    // before the codec reads (or refuses) the rest.
    if (const auto header = vorrik_utils::png::read_header(bytes); header && header->width * header->height > kMaxHFieldSamples) {
        throw LoadError::parse(fmt::format("PNG height field of {} × {} pixels has more than {} samples", header->width,
                                           header->height, kMaxHFieldSamples));
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    const auto failed = [&] {
        // The message is stored inside `image`, so it is copied before the image is released.
        const std::string reason = image.message;
        png_image_free(&image);
        return LoadError::compile(fmt::format("creating dynamic image failed: {}", reason));
    };
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) throw failed();
    const std::uint64_t samples = std::uint64_t{image.width} * image.height;
    // The format must be set between the two read calls: libpng then converts whatever the file
    // holds to three 8-bit channels per pixel, which the buffer size below relies on.
    image.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> pixels(samples * 3);
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) throw failed();
    HFieldSamples out{image.height, image.width, {}};
    out.samples.resize(out.nrow * out.ncol);
    for (std::uint64_t row = 0; row < out.nrow; ++row) {
        // Image rows run from top to bottom while grid rows run towards +y, so the order is
        // flipped: in a three-row image, grid row 0 comes from image row 2.
        const std::uint8_t* image_row = pixels.data() + (out.nrow - 1 - row) * out.ncol * 3;
        for (std::uint64_t col = 0; col < out.ncol; ++col) {
            // Only the first channel, red, counts; in a grey image all three are equal. A value of
            // 51 becomes 0.2.
            out.samples[row * out.ncol + col] = static_cast<float>(image_row[col * 3]) / 255.0f;
        }
    }
    return out;
}

// Reads every named file before decoding any, so an unreadable file fails before decoding work is
// spent. In-memory fields need no reading.
HFieldMap HFieldSetLoader::load_hfields() && {
    BufMap bufs;
    for (const auto& [name, source] : hfields) {
        if (const auto* file = std::get_if<HFieldSourceType::Path>(&source.source_type.value)) {
            read_into(bufs, resolve(base_dir, file->path));
        }
    }
    return std::move(*this).load_from_bufs(bufs);
}

HFieldMap HFieldSetLoader::load_from_bufs(BufMap& bufs) && {
    HFieldMap out;
    for (auto& [name, source] : std::exchange(hfields, {})) {
        HFieldSamples grid;
        if (auto* buffer = std::get_if<HFieldSourceType::Buffer>(&source.source_type.value)) {
            // An in-memory field takes its row and column counts from the description; a file
            // brings its own counts.
            grid = {source.nrow, source.ncol, std::move(buffer->hfield)};
        } else {
            grid = file_samples(std::get<HFieldSourceType::Path>(source.source_type.value), base_dir, bufs);
        }
        // The in-memory samples have been moved out of `source` by now; `build` reads only its
        // size and height scale.
        out.emplace(name, build(name, source, std::move(grid)));
    }
    return out;
}

}  // namespace rararerud::asset
