/*
 * These tests feed image files to the decoder in two ways: dyn_image_from_buffer takes bytes and
 * throws TextureError, while load goes through the asset server of an AssetRig, where rig.error
 * returns the failure as text that names the file. Settings reach a load by default, from a .meta
 * file or through a callback, and a .meta file has to be written before its image is loaded. Many
 * of the refusals start from a good file that is cut or given a false header, and several tests
 * also decode the good file to show that the damage is what gets refused.
 */
#include <render_toolkit/io/texture/build.hpp>
#include <render_toolkit/io/texture/decode.hpp>
#include <render_toolkit/io/texture/mip_texture_loader.hpp>

#include "asset_rig.hpp"
#include "image_fixtures.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace render_toolkit::io::texture {
namespace {

namespace app = render_platform::app;
namespace render = render_platform::render;
using testing::AssetRig;
using testing::encode_png;
using testing::photo_like;

// Without `edit` the plain load is used, so the defaults or a .meta file beside the image decide
// the settings. An empty std::function tests false, which is how the default argument picks that
// path.
app::Handle<render::Image> load(AssetRig& rig, const std::string& path, std::function<void(WrappedImageLoaderSettings&)> edit = {}) {
    if (!edit) return rig.server().load<render::Image>(app::AssetPath(path));
    return rig.server().load_with_settings<render::Image, WrappedImageLoaderSettings>(app::AssetPath(path), std::move(edit));
}

// With these settings the name of the file decides its format and the content is not consulted,
// the opposite of the default.
WrappedImageLoaderSettings from_extension() {
    WrappedImageLoaderSettings s;
    s.image_settings.format = FromExtension{};
    return s;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(Decoding, GuessesPngJpegAndHdrFromContent) {
    const auto rgba = photo_like(8, 4);
    const DynamicImage png = dyn_image_from_buffer(encode_png(rgba, 8, 4), std::nullopt);
    EXPECT_EQ(png.layout, PixelLayout::RGBA8);
    // PNG is lossless, so the bytes must match exactly. JPEG is not, so below only its layout and
    // width are compared; it also drops the alpha channel.
    EXPECT_EQ(png.bytes, rgba);
    const DynamicImage jpeg = dyn_image_from_buffer(testing::encode_jpeg(rgba, 8, 4), Extension{"JPG"});
    EXPECT_EQ(jpeg.layout, PixelLayout::RGB8);
    EXPECT_EQ(jpeg.width, 8u);
    const DynamicImage hdr = dyn_image_from_buffer(testing::encode_hdr(std::vector<float>(2 * 2 * 3, 4.0f), 2, 2), std::nullopt);
    EXPECT_EQ(hdr.layout, PixelLayout::RGB32F);
    // The three float channels of the HDR image become four on the way to an Image.
    EXPECT_EQ(render::Image(image_from_dynamic(hdr, true, render::RenderAssetUsages::both)).format, render::TextureFormat::rgba32_float);

    struct Case {
        std::optional<ImageType> type;
        const char* error;
    };
    // The bytes passed are a valid PNG each time, so the stated type alone causes the refusal: a
    // type that is given is obeyed and never replaced by a guess.
    const Case refused[] = {
        {ImageFormat::Ktx2, "Unsupported texture format: Ktx2"},
        {ImageFormat::Jpeg, "not a Jpeg image"},
        {Extension{"gif"}, "Invalid image file extension: gif"},
        {MimeType{"text/plain"}, "Invalid image mime type"},
    };
    for (const Case& c : refused) {
        try {
            dyn_image_from_buffer(encode_png(rgba, 8, 4), c.type);
            ADD_FAILURE() << c.error;
        } catch (const TextureError& e) {
            EXPECT_TRUE(contains(e.what(), c.error)) << e.what();
        }
    }
    EXPECT_THROW(dyn_image_from_buffer(std::vector<std::uint8_t>{1, 2, 3}, std::nullopt), TextureError);
}

TEST(Decoding, APngCutShortSaysWhereItsDataEnds) {
    // A PNG opens with 8 signature bytes, and its IHDR chunk takes 4 + 4 + 13 + 4 = 25 more, so
    // the second chunk begins at byte 33. A cut at 40 leaves its 4 length bytes and 3 letters of
    // its type. IEND is 12 bytes long, so dropping 12 ends the data exactly between two chunks,
    // which needs a message of its own.
    const std::vector<std::uint8_t> png = encode_png(photo_like(16, 16), 16, 16);
    struct Case {
        std::size_t size;
        std::string error;
    };
    // Alone, the codec says "the data is corrupt or truncated" for the first
    // and names the letters it read as a chunk type ("IDA") for the second.
    const Case cases[] = {
        {png.size() - 12, fmt::format("the PNG data ends at byte {} before its IEND chunk", png.size() - 12)},
        {40, "the PNG data ends at byte 40 inside the chunk that begins at byte 33"},
        {20, "the PNG data ends at byte 20 inside the chunk that begins at byte 8"},
    };
    for (const Case& c : cases) {
        try {
            dyn_image_from_buffer(std::span(png).first(c.size), std::nullopt);
            ADD_FAILURE() << c.size << " bytes decoded";
        } catch (const TextureError& e) {
            EXPECT_EQ(std::string(e.what()), "Could not load texture file: " + c.error);
        }
    }
    // The uncut file decodes, so the refusals above come from the cuts.
    EXPECT_EQ(dyn_image_from_buffer(png, std::nullopt).width, 16u);
    AssetRig rig;
    rig.write("cut.png", std::vector<std::uint8_t>(png.begin(), png.begin() + 40));
    // Through the server the same message arrives behind a prefix that names the file.
    EXPECT_EQ(rig.error(load(rig, "cut.png")),
              "Failed to load image cut.png: Could not load texture file: the PNG data ends at byte 40 inside the chunk that begins at byte 33");
}

TEST(Decoding, AnHdrImageWhoseRunLengthDataEndsInsideAScanlineIsRefused) {
    std::vector<float> rgb(16 * 4 * 3);
    // Neighbouring values differ, running from 0.5 to 6.5 in steps of 1, so the scanlines are not
    // one long run.
    for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = 0.5f + float(i % 7);
    const std::vector<std::uint8_t> good = testing::encode_hdr(rgb, 16, 4);
    // A run-length scanline opens with 2, 2 and then its width as two bytes, high byte first; 0,
    // 16 stands for 16 pixels.
    const std::vector<std::uint8_t> scanline{2, 2, 0, 16};
    // Adding 4 steps over the mark to the first run. If the mark is not found, search returns the
    // end and the sum exceeds the file size, which the assertion below catches.
    const std::size_t first_runs = std::size_t(std::search(good.begin(), good.end(), scanline.begin(), scanline.end()) - good.begin()) + 4;
    ASSERT_LT(first_runs, good.size());
    struct Case {
        std::size_t size;
        const char* error;
    };
    // The first cut leaves scanline 0 with its mark and no runs, and the second leaves one byte of
    // run data. The third takes 5 bytes off the end, which falls in the last of the four
    // scanlines, counted from 0.
    const Case cases[] = {
        {first_runs, "inside scanline 0"},
        {first_runs + 1, "inside scanline 0"},
        {good.size() - 5, "inside scanline 3"},
    };
    for (const Case& c : cases) {
        const std::vector<std::uint8_t> cut(good.begin(), good.begin() + std::ptrdiff_t(c.size));
        try {
            dyn_image_from_buffer(cut, std::nullopt);
            ADD_FAILURE() << c.size << " bytes decoded";
        } catch (const TextureError& e) {
            EXPECT_TRUE(contains(e.what(), fmt::format("the Radiance HDR data ends at byte {} {}", c.size, c.error))) << e.what();
        }
    }
    EXPECT_EQ(dyn_image_from_buffer(good, std::nullopt).width, 16u);
}

TEST(MipTextureLoader, AnHdrImageWhoseFlatPixelsEndBeforeTheImageIsRefusedNamingTheFile) {
    // Widths below 8 are always flat; a wider image is read flat from a
    // scanline that does not open with a run-length mark.
    const auto flat = [](int width, int height) {
        // The resolution line gives the height first. Each pixel is four bytes and begins with
        // 0x80, not 2, so the 16-wide file cannot be mistaken for run-length data.
        std::string file = fmt::format("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y {} +X {}\n", height, width);
        for (int i = 0; i < width * height; ++i) file += "\x80\x80\x80\x81";
        return file;
    };
    struct Case {
        const char* path;
        std::string whole;
        std::size_t kept;
        const char* size;
    };
    // For "wide.hdr" the header takes 46 bytes and the pixels 16 * 4 * 4 = 256, together 302.
    // Keeping 100 leaves the file 202 bytes short, the number the message must give.
    const Case cases[] = {{"narrow.hdr", flat(7, 75), 200, "7x75"}, {"wide.hdr", flat(16, 4), 100, "16x4"}};
    AssetRig rig;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        rig.write(std::string(c.path), c.whole);
        // The whole file is loaded first, so the later failure can only come from the missing
        // bytes.
        EXPECT_NE(rig.image(load(rig, c.path)), nullptr) << "the whole file loads";
        const std::string cut = std::string("cut_") + c.path;
        rig.write(cut, c.whole.substr(0, c.kept));
        EXPECT_EQ(rig.error(load(rig, cut)),
                  fmt::format("Failed to load image {}: Could not load texture file: the Radiance HDR data ends at byte {}, {} bytes short of its {} pixels",
                              cut, c.kept, c.whole.size() - c.kept, c.size));
    }
}

TEST(MipTextureLoader, AnHdrImageWhoseHeaderEndsInALineOfNulBytesIsRefusedNamingTheFile) {
    std::vector<float> rgb(16 * 4 * 3);
    for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = 0.5f + float(i % 7);
    const std::vector<std::uint8_t> good = testing::encode_hdr(rgb, 16, 4);
    // The codec takes a line that begins with a NUL byte for the empty line
    // that ends the header.
    const std::vector<std::uint8_t> blank{'\n', '\n'};
    const auto at = std::search(good.begin(), good.end(), blank.begin(), blank.end());
    ASSERT_NE(at, good.end());
    // The copy keeps the header through its last text line, adds 66 NUL bytes, and goes on with
    // the newline that used to be the empty line. The NULs and that newline form one extra header
    // line.
    std::vector<std::uint8_t> nul_line(good.begin(), at + 1);
    nul_line.insert(nul_line.end(), 66, 0);
    nul_line.insert(nul_line.end(), at + 1, good.end());
    // The cut removes 40 bytes after 66 were added, so this file is still 26 bytes longer than
    // `good`. A check that leaves the NUL line out of its reckoning would take it for complete.
    const std::vector<std::uint8_t> cut(nul_line.begin(), nul_line.end() - 40);
    struct Case {
        const char* path;
        // A reference, so the vectors must outlive the table; both are locals declared before it.
        const std::vector<std::uint8_t>& file;
        std::string error;  // empty: decodes
    };
    const Case cases[] = {
        {"cut.hdr", cut, fmt::format("Failed to load image cut.hdr: Could not load texture file: the Radiance HDR data ends at byte {} inside scanline 3",
                                     cut.size())},
        {"whole.hdr", nul_line, ""},
    };
    AssetRig rig;
    for (const Case& c : cases) {
        rig.write(c.path, c.file);
        const auto handle = load(rig, c.path);
        if (c.error.empty()) {
            ASSERT_NE(rig.image(handle), nullptr) << rig.error(handle);
            EXPECT_EQ(rig.image(handle)->width, 16u);
        } else {
            EXPECT_EQ(rig.error(handle), c.error);
        }
    }
}

TEST(MipTextureLoader, FormatIsGuessedByDefaultAndTakenFromTheExtensionWhenAsked) {
    AssetRig rig;
    // PNG bytes under a .jpg name: the load succeeds only because the default looks at the
    // content.
    rig.write("photo.jpg", encode_png(photo_like(8, 8), 8, 8));
    rig.write("noext", encode_png(photo_like(8, 8), 8, 8));
    const render::Image* guessed = rig.image(load(rig, "photo.jpg"));
    ASSERT_NE(guessed, nullptr);
    EXPECT_EQ(guessed->format, render::TextureFormat::rgba8_unorm_srgb);
    EXPECT_EQ(guessed->asset_usage, render::RenderAssetUsages::both);
    EXPECT_EQ(guessed->mip_level_count, 1u);

    AssetRig strict;
    strict.write("photo.jpg", encode_png(photo_like(8, 8), 8, 8));
    // This file affects photo.jpg alone; the loads after it set the same format through the
    // callback.
    strict.write("photo.jpg.meta", write_meta(from_extension()));
    EXPECT_TRUE(contains(strict.error(load(strict, "photo.jpg")), "Failed to load image photo.jpg: ")) << strict.error(load(strict, "photo.jpg"));
    strict.write("noext", encode_png(photo_like(8, 8), 8, 8));
    // Taking the format from the extension has nothing to work with here, and it must report that
    // and not fall back to guessing.
    const std::string no_extension = strict.error(load(strict, "noext", [](auto& s) { s.image_settings.format = FromExtension{}; }));
    EXPECT_TRUE(contains(no_extension, "no extension")) << no_extension;
    // The byte 0xff never occurs in valid UTF-8, so this extension cannot be read as text.
    strict.write("binary.\xff", encode_png(photo_like(8, 8), 8, 8));
    const std::string not_text = strict.error(load(strict, "binary.\xff", [](auto& s) { s.image_settings.format = FromExtension{}; }));
    EXPECT_TRUE(contains(not_text, "not valid text")) << not_text;
    const std::string ktx2 = strict.error(load(strict, "noext", [](auto& s) { s.image_settings.format = ImageFormat::Ktx2; }));
    EXPECT_TRUE(contains(ktx2, "Failed to load image noext: Unsupported texture format: Ktx2")) << ktx2;
}

/// `file` with the width and height its header declares replaced; the pixel
/// data stays that of the small image it was encoded from.
std::vector<std::uint8_t> declaring(std::vector<std::uint8_t> file, std::uint32_t width, std::uint32_t height) {
    // Writes the highest byte first: 8193 is 0x2001 and goes out in two bytes as 0x20, 0x01. The
    // caller must make sure that the range lies inside the file.
    const auto put_be = [&](std::size_t at, std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) file[at + i] = static_cast<std::uint8_t>(value >> (8 * (bytes - 1 - i)));
    };
    if (file[0] == 0x89) {  // PNG: IHDR is the first chunk
        // Width sits at byte 16, after the 8-byte signature and the chunk's length and type, and
        // height follows at 20. The checksum of the chunk stays that of the old values.
        put_be(16, width, 4);
        put_be(20, height, 4);
    } else if (file[0] == 0xFF) {  // JPEG: the baseline frame header
        // The scan starts after the two bytes of the opening marker, and the bound keeps the
        // writes at offsets 5 to 8 inside the file. Those offsets follow the marker, the segment
        // length and the sample precision. Each side has two bytes here, so 65535 is the largest
        // that can be declared.
        for (std::size_t at = 2; at + 9 < file.size(); ++at) {
            if (file[at] == 0xFF && file[at + 1] == 0xC0) {
                put_be(at + 5, height, 2);
                put_be(at + 7, width, 2);
                break;
            }
        }
    } else {  // Radiance HDR: the resolution line
        const std::string text(file.begin(), file.end());
        const std::size_t line = text.find("-Y ");
        const std::size_t end = text.find('\n', line);
        const std::string resolution = "-Y " + std::to_string(height) + " +X " + std::to_string(width);
        // The new line may differ in length, as "-Y 4 +X 4" does from "-Y 20000 +X 100000", so the
        // old one is removed and the new one inserted. The offsets come from the copy in `text`,
        // and begin() is asked for again because erase invalidates iterators.
        file.erase(file.begin() + line, file.begin() + end);
        file.insert(file.begin() + line, resolution.begin(), resolution.end());
    }
    return file;
}

TEST(MipTextureLoader, AnImageDeclaringMoreThanTheDecodingLimitIsRefusedNamingTheFileAndTheSize) {
    struct Case {
        const char* path;
        std::vector<std::uint8_t> file;
        const char* size;
    };
    const auto rgba = photo_like(4, 4);
    // The header alone must decide: 100000 x 100000 pixels at four bytes each would need 40 GB,
    // far too much to allocate before checking. "wide.png" and "tall.png" swap the same two sides,
    // so orientation must not matter; at four bytes a pixel each comes to 536936448 bytes.
    const Case cases[] = {
        {"huge.png", declaring(encode_png(rgba, 4, 4), 100000, 100000), "100000x100000"},
        {"wide.png", declaring(encode_png(rgba, 4, 4), 16384, 8193), "16384x8193"},
        {"tall.png", declaring(encode_png(rgba, 4, 4), 8193, 16384), "8193x16384"},
        {"huge.jpg", declaring(testing::encode_jpeg(rgba, 4, 4), 60000, 50000), "60000x50000"},
        {"huge.hdr", declaring(testing::encode_hdr(std::vector<float>(4 * 4 * 3, 1.0f), 4, 4), 100000, 20000), "100000x20000"},
    };
    AssetRig rig;
    for (const Case& c : cases) {
        rig.write(c.path, c.file);
        const std::string error = rig.error(load(rig, c.path));
        EXPECT_TRUE(contains(error, std::string("Failed to load image ") + c.path + ": ")) << error;
        EXPECT_TRUE(contains(error, std::string("an image of ") + c.size + " exceeds the decoding limit of " +
                                        std::to_string(kMaxDecodedBytes) + " bytes"))
            << error;
    }
}

TEST(Decoding, AHeaderDeclaringFarMorePixelsThanItsDataCouldHoldIsRefused) {
    // A run-length TGA header of 50448 x 2584 RGB pixels (391 MB) over 155
    // bytes of runs, as the fuzzer found it, and a PNG of 4 x 4 declaring
    // 4096 x 4096.
    std::vector<std::uint8_t> tga{0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x10, 0xC5, 0x18, 0x0A, 24, 0};
    // The 18 header bytes grow to 173, leaving 155 bytes of run data. Against 391 MB of pixels
    // that is an expansion of more than two million times, well past 65536.
    tga.resize(173, '!');
    // 4096 x 4096 pixels at four bytes are 67108864 bytes, 65536 times 1024, so a file shorter
    // than 1024 bytes is over the ratio.
    const std::vector<std::uint8_t> png = declaring(encode_png(photo_like(4, 4), 4, 4), 4096, 4096);
    // The PNG entry stops after "from" because its file size depends on the encoder.
    for (const auto& [file, size] : {std::pair{tga, "50448x2584 from 173 bytes"}, std::pair{png, "4096x4096 from"}}) {
        try {
            dyn_image_from_buffer(file, std::nullopt);
            ADD_FAILURE() << size << " decoded";
        } catch (const TextureError& e) {
            EXPECT_TRUE(contains(e.what(), std::string("an image of ") + size)) << e.what();
            EXPECT_TRUE(contains(e.what(), "would expand more than 65536 times")) << e.what();
        }
    }
    // A flat image packs far better than a photograph, and still decodes.
    const std::vector<std::uint8_t> flat_png = encode_png(testing::flat(1024, 1024, {10, 20, 30, 255}), 1024, 1024);
    // Makes sure that the sample really is an extreme one: the 4 MiB of pixels must pack more than
    // 50 times before its decoding says anything about the ratio limit.
    EXPECT_GT(1024u * 1024u * 4u / flat_png.size(), 50u);
    EXPECT_EQ(dyn_image_from_buffer(flat_png, std::nullopt).width, 1024u);
}

TEST(MipTextureLoader, PathsBySettings) {
    // Two fields are set explicitly, so the comparison at the end can show that the sampler from
    // the settings reaches the image.
    render::SamplerDescriptor descriptor;
    descriptor.address_mode_u = render::AddressMode::MirrorRepeat;
    descriptor.anisotropy_clamp = 4;
    struct Case {
        const char* name;
        std::uint32_t w, h;
        bool compress, mips, srgb;
        render::TextureFormat format;
        std::uint32_t levels;
    };
    // "bc3 srgb" has mips off and still expects 9 levels, since compression brings a full chain of
    // its own, 256 down to 1. Uncompressed chains follow the shorter side and stop before it
    // reaches 1: 15, 7, 3 for 15 x 200 and 8, 4, 2 for 64 x 8. The image 15 pixels wide is not
    // compressed although compression is asked for.
    const Case cases[] = {
        {"small stays uncompressed", 15, 200, true, false, true, render::TextureFormat::rgba8_unorm_srgb, 1},
        {"small with mips", 15, 200, true, true, true, render::TextureFormat::rgba8_unorm_srgb, 3},
        {"bc3 srgb", 256, 256, true, false, true, render::TextureFormat::bc3_rgba_unorm_srgb, 9},
        {"bc3 linear", 256, 256, true, true, false, render::TextureFormat::bc3_rgba_unorm, 9},
        {"rgba8 with mips", 64, 8, false, true, false, render::TextureFormat::rgba8_unorm, 3},
    };
    AssetRig rig;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = std::string(c.name) + ".png";
        rig.write(path, encode_png(photo_like(c.w, c.h), c.w, c.h));
        // The callback captures the row and the sampler by reference. Both are still alive when it
        // is applied, because rig.image below obtains the finished image in the same pass.
        const auto handle = load(rig, path, [&](WrappedImageLoaderSettings& s) {
            s.enable_compression = c.compress;
            s.gen_mipmaps = c.mips;
            s.image_settings.is_srgb = c.srgb;
            s.image_settings.sampler = descriptor;
        });
        const render::Image* image = rig.image(handle);
        ASSERT_NE(image, nullptr) << rig.error(handle);
        EXPECT_EQ(image->format, c.format);
        EXPECT_EQ(image->mip_level_count, c.levels);
        EXPECT_EQ(image->data.size(), image->byte_size());
        EXPECT_EQ(image->sampler, render::ImageSampler(descriptor));
    }
}

TEST(MipTextureLoader, CrossSkyboxFromItsMetaFileIgnoresMipsAndCompression) {
    AssetRig rig;
    using L = SkyboxLayout;
    // Cell (r, c) of the 4 x 3 cross is filled with 10 * r + c + 1.
    std::vector<std::uint8_t> cross(1024 * 768 * 4);
    for (std::uint32_t y = 0; y < 768; ++y) {
        for (std::uint32_t x = 0; x < 1024; ++x) {
            std::uint8_t* px = &cross[(std::size_t(y) * 1024 + x) * 4];
            // Integer division turns pixels into cells: the pixel at x 300, y 600 lies in row 2,
            // column 1 and gets 22.
            px[0] = px[1] = px[2] = static_cast<std::uint8_t>(10 * (y / 256) + x / 256 + 1);
            px[3] = 255;
        }
    }
    rig.write("sky.png", encode_png(cross, 1024, 768));
    WrappedImageLoaderSettings settings;
    // Mips and compression are both requested, yet the checks below expect one level and an
    // uncompressed format: splitting into faces overrides both.
    settings.gen_mipmaps = true;
    settings.enable_compression = true;
    settings.image_settings.sampler = procedural_sampler();
    // The grid is rows first, then columns, and the cells are listed row by row, so Front is the
    // sixth entry, row 1 and column 1.
    settings.extract_skybox =
        SkyboxGrid{3, 4, {L::Ignore, L::Up, L::Ignore, L::Ignore, L::Left, L::Front, L::Right, L::Back, L::Ignore, L::Down, L::Ignore, L::Ignore}};
    rig.write("sky.png.meta", write_meta(settings));
    const render::Image* sky = rig.image(load(rig, "sky.png"));
    ASSERT_NE(sky, nullptr);
    EXPECT_EQ(sky->width, 256u);
    EXPECT_EQ(sky->height, 256u);
    EXPECT_EQ(sky->array_layers, 6u);
    EXPECT_EQ(sky->mip_level_count, 1u);
    EXPECT_EQ(sky->view, render::TextureViewDimension::cube);
    EXPECT_EQ(sky->format, render::TextureFormat::rgba8_unorm_srgb);
    EXPECT_EQ(sky->sampler, render::ImageSampler(procedural_sampler()));
    std::vector<int> faces;
    // With a single mip level the faces lie back to back, 256 * 256 * 4 = 262144 bytes apart.
    // Cells are uniform, so the first byte identifies the whole face.
    for (std::size_t layer = 0; layer < 6; ++layer) faces.push_back(sky->data[layer * 256 * 256 * 4]);
    // The layers must come out as Right, Left, Up, Down, Front, Back, whatever their order in the
    // grid. Right is the cell in row 1, column 2, hence 10 + 2 + 1 = 13.
    EXPECT_EQ(faces, (std::vector<int>{13, 11, 2, 22, 12, 14}));

    // A grid the image cannot fill fails that load only.
    rig.write("bad.png", encode_png(photo_like(8, 8), 8, 8));
    // Zero rows must be refused with a message before the image height is divided among them.
    const std::string error = rig.error(load(rig, "bad.png", [](auto& s) { s.extract_skybox = SkyboxGrid{0, 4, {}}; }));
    EXPECT_TRUE(contains(error, "at least one row")) << error;
    // The loader named here is not the one in use, so the .meta file must be rejected by name and
    // its empty settings must not be taken as defaults.
    rig.write("broken.png.meta", "(meta_format_version: \"1.0\", asset: Load(loader: \"x\", settings: ()))");
    rig.write("broken.png", encode_png(photo_like(8, 8), 8, 8));
    EXPECT_TRUE(contains(rig.error(load(rig, "broken.png")), "names the loader")) << rig.error(load(rig, "broken.png"));
}

}  // namespace
}  // namespace render_toolkit::io::texture
