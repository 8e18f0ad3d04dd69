/*
 * Tests the KTX2 writer and reader against each other and against a file assembled by hand. A
 * synthetic cube texture is written, then either compared byte for byte, read back, or damaged at
 * a known byte position so that the reader must refuse it with a particular message. The
 * hand-built file matters because a round trip alone would miss a mistake shared by both sides.
 * The damage tests rely on the layout that file spells out: an 80-byte header, 24 bytes per level,
 * then descriptor, key and value data, and images.
 */
#include "gltf_ibl_sampler_sys/ktx2.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

namespace {

using namespace IBLLib;
using ktx2::Ktx2Error;
using ktx2::Texture;

/// A cube of `side` texels whose bytes say where they are (level, face, index).
Texture cube(std::uint32_t format, std::uint32_t side, std::uint32_t levels, std::uint32_t texelSize) {
    Texture texture;
    texture.vkFormat = format;
    texture.width = texture.height = side;
    texture.faceCount = 6;
    texture.levelCount = levels;
    for (std::uint32_t level = 0; level < levels; ++level) {
        // The side halves at each level, so the level count must not exceed the chain: a side of 4
        // allows three levels, 4, 2 and 1.
        const std::uint32_t levelSide = side >> level;
        texture.images.emplace_back();
        for (std::uint32_t face = 0; face < 6; ++face) {
            std::vector<std::byte> bytes(levelSide * levelSide * texelSize);
            // Level 1, face 2, index 7 gives 127. Larger sums keep their low 8 bits, so level 3
            // starts at 300 - 256 = 44.
            for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = std::byte(level * 100 + face * 10 + i % 10);
            texture.images.back().push_back(std::move(bytes));
        }
    }
    return texture;
}

// Appends values to a growing file in little-endian order whatever the host's order; text goes in
// without a length or terminator.
struct Bytes {
    std::vector<std::byte> out;
    void u32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(std::byte((v >> (8 * i)) & 0xFF));
    }
    void u64(std::uint64_t v) {
        u32(static_cast<std::uint32_t>(v));
        u32(static_cast<std::uint32_t>(v >> 32));
    }
    void text(const std::string& s) {
        for (char c : s) out.push_back(std::byte(c));
    }
};

// Overwrites 8 bytes in place, lowest first. The index is unchecked, so at + 8 must lie within the
// file.
void putU64(std::vector<std::byte>& file, std::size_t at, std::uint64_t value) {
    for (int i = 0; i < 8; ++i) file[at + i] = std::byte((value >> (8 * i)) & 0xFF);
}

void putU32(std::vector<std::byte>& file, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) file[at + i] = std::byte((value >> (8 * i)) & 0xFF);
}

/// A good file changed by `corrupt`, and part of the message it is refused with.
struct Corruption {
    const char* what;
    void (*corrupt)(std::vector<std::byte>&);
    const char* message;
};

/// What the reader says of `file` changed by `corrupt`, or "read".
std::string errorOf(std::vector<std::byte> file, const Corruption& c) {
    // The file was taken by value, so the damage stays in this copy and the caller's good file
    // serves every case.
    c.corrupt(file);
    try {
        ktx2::read(file, "baked/specular.ktx2");
    } catch (const Ktx2Error& error) {
        return error.what();
    }
    return "read";
}

TEST(Ktx2, WriterMatchesAHandBuiltFileByteForByte) {
    const Texture texture = cube(37, 4, 3, 4);
    Bytes golden;
    golden.out = {std::byte{0xAB}, std::byte{'K'},  std::byte{'T'},  std::byte{'X'},  std::byte{' '},  std::byte{'2'},
                  std::byte{'0'},  std::byte{0xBB}, std::byte{'\r'}, std::byte{'\n'}, std::byte{0x1A}, std::byte{'\n'}};
    // The identifier takes 12 bytes and these nine words 36; the index that follows takes 32 more,
    // which brings the header to 80 bytes.
    for (std::uint32_t v : {37u, 1u, 4u, 4u, 0u, 0u, 6u, 3u, 0u}) golden.u32(v);  // header
    for (std::uint32_t v : {152u, 92u, 244u, 36u}) golden.u32(v);                 // descriptor, key and value data
    golden.u64(0);
    golden.u64(0);
    // Offset, length and uncompressed length per level. A level holds six faces of 4-byte texels:
    // 4 x 4 x 4 x 6 = 384, then 96, then 24. The index lists level 0 first but the data starts
    // with the smallest level: 280 + 24 = 304, and 304 + 96 = 400.
    for (std::uint64_t v : {400u, 384u, 384u, 304u, 96u, 96u, 280u, 24u, 24u}) golden.u64(v);  // levels 0, 1, 2
    // The descriptor is 92 bytes, its own length word plus a block of 88: 24 bytes of fixed fields
    // and four 16-byte channel entries.
    for (std::uint32_t v : {92u, 0u, 2u | (88u << 16), 0x00010101u, 0u, 4u, 0u}) golden.u32(v);
    // The first word of each entry packs the channel, the bit length minus one and the bit offset:
    // 0x02070010 is channel 2, 8 bits long, starting at bit 16.
    for (std::uint32_t v :
         {0x00070000u, 0u, 0u, 255u, 0x01070008u, 0u, 0u, 255u, 0x02070010u, 0u, 0u, 255u, 0x0F070018u, 0u, 0u, 255u}) {
        golden.u32(v);
    }
    // Counts key, value and both terminators, 10 + 22 bytes. As 32 is a multiple of 4, no padding
    // follows.
    golden.u32(32);
    golden.text(std::string("KTXwriter") + '\0' + "rararerud IBL sampler" + '\0');
    ASSERT_EQ(golden.out.size(), 280u);
    for (int level = 2; level >= 0; --level) {
        for (const auto& face : texture.images[level]) golden.out.insert(golden.out.end(), face.begin(), face.end());
    }
    ASSERT_EQ(golden.out.size(), 784u);
    EXPECT_EQ(ktx2::write(texture), golden.out);
}

TEST(Ktx2, RoundTripsThroughTheReader) {
    struct Case {
        std::uint32_t format, texelSize, side, levels;
    };
    // A fixed seed makes a failing run repeatable.
    std::mt19937 random(7);
    for (const Case c : {Case{37, 4, 8, 4}, Case{97, 8, 16, 4}, Case{109, 16, 2, 2}, Case{97, 8, 512, 9}}) {
        Texture texture = cube(c.format, c.side, c.levels, c.texelSize);
        for (auto& level : texture.images) {
            for (auto& face : level) {
                for (auto& b : face) b = std::byte(random());
            }
        }
        const auto file = ktx2::write(texture);
        const Texture read = ktx2::read(file, "cube.ktx2");
        EXPECT_EQ(read.vkFormat, c.format);
        EXPECT_EQ(read.width, c.side);
        EXPECT_EQ(read.height, c.side);
        EXPECT_EQ(read.faceCount, 6u);
        EXPECT_EQ(read.levelCount, c.levels);
        EXPECT_EQ(read.images, texture.images) << c.format;
        ASSERT_EQ(read.keyValues.size(), 1u);
        EXPECT_EQ(read.keyValues[0].first, "KTXwriter");
        EXPECT_EQ(read.keyValues[0].second, ktx2::writerName);
        const std::size_t alignment = c.texelSize == 4 ? 4 : c.texelSize;
        for (std::uint32_t level = 0; level < c.levels; ++level) {
            std::uint64_t offset = 0;
            // Level entries start at byte 80 and open with the 8-byte offset, so level 2 is read
            // from 80 + 48 = 128. Copying avoids a misaligned read but takes the bytes in host
            // order, which suits a little-endian machine.
            std::memcpy(&offset, file.data() + 80 + 24 * level, 8);
            EXPECT_EQ(offset % alignment, 0u) << "level " << level << " of format " << c.format;
        }
        if (c.side == 512) {
            EXPECT_EQ(read.images[8][0].size(), 2u * 2u * 8u) << "level 8 faces of a 512 cube are 2 x 2 texels";
        }
    }
}

TEST(Ktx2, ReaderRefusesFilesOutsideTheSubsetOrInconsistent) {
    const std::vector<std::byte> good = ktx2::write(cube(97, 8, 3, 8));
    // The positions hold for this cube of three levels and four channels: level entries at 80, 104
    // and 128, the descriptor at 80 + 3 x 24 = 152, key and value data at 152 + 92 = 244. In the
    // overflow case, offset plus length wraps past 2^64 to a small number, so a bounds check that
    // simply adds them would let it through.
    const Corruption cases[] = {
        {"level offset past the end", [](auto& f) { putU64(f, 80, f.size() + 8); }, "level 0 lies outside the file"},
        {"offset overflowing", [](auto& f) { putU64(f, 104, ~std::uint64_t{0} - 4); }, "level 1 lies outside"},
        {"level length too long", [](auto& f) { putU64(f, 88, 1u << 20); }, "level 0 lies outside"},
        {"level misaligned", [](auto& f) { putU64(f, 128 + 0, 4); }, "level 2 is not aligned"},
        {"level length wrong", [](auto& f) { putU64(f, 112, 8); }, "level 1 has the wrong byte length"},
        {"truncated", [](auto& f) { f.resize(f.size() - 1); }, "lies outside the file"},
        {"short header", [](auto& f) { f.resize(40); }, "the file is truncated: its 40 bytes end inside the 80-byte header"},
        {"identifier", [](auto& f) { f[1] = std::byte{'k'}; }, "identifier"},
        {"format", [](auto& f) { putU32(f, 12, 100); }, "format 100 is not supported"},
        {"type size", [](auto& f) { putU32(f, 16, 4); }, "type size"},
        {"array", [](auto& f) { putU32(f, 32, 2); }, "array"},
        {"supercompressed", [](auto& f) { putU32(f, 44, 1); }, "supercompression"},
        {"too many levels", [](auto& f) { putU32(f, 40, 5); }, "level count"},
        {"no levels", [](auto& f) { putU32(f, 40, 0); }, "level count"},
        {"descriptor outside", [](auto& f) { putU32(f, 48, 1u << 30); }, "data format descriptor lies outside"},
        {"descriptor size", [](auto& f) { putU32(f, 152, 96); }, "does not match its index entry"},
        {"descriptor block", [](auto& f) { putU32(f, 160, 2u | (90u << 16)); }, "basic descriptor block"},
        {"texel size", [](auto& f) { putU32(f, 172, 4); }, "texel size"},
        {"key value runs over", [](auto& f) { putU32(f, 244, 200); }, "key and value entry"},
    };
    for (const Corruption& c : cases) {
        const std::string error = errorOf(good, c);
        EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
    }
    // The undamaged file must still read, or the refusals above would prove nothing.
    EXPECT_NO_THROW(ktx2::read(good, "cube.ktx2"));
}

TEST(Ktx2, HugeDeclaredSizesAreRefusedNamingTheFileAndTheSize) {
    // A side of 2^31 texels of four bytes makes a face of 2^64 bytes, which
    // wraps to 0: with empty levels such a file would read as a texture whose
    // images hold none of its texels.
    const auto levelsOfNoBytes = [](std::vector<std::byte>& f) {
        // Every other field is made consistent with the wrapped size, a single level of length 0,
        // so that only a limit on the side can refuse the file.
        putU32(f, 12, 37);
        putU32(f, 16, 1);
        putU32(f, 20, 1u << 31);
        putU32(f, 24, 1u << 31);
        putU32(f, 40, 1);
        putU64(f, 88, 0);
        putU64(f, 96, 0);
    };
    const Corruption cases[] = {
        {"side", levelsOfNoBytes, "a texture of 2147483648 x 2147483648 texels exceeds the largest side of 16384"},
        {"wide", [](auto& f) { putU32(f, 20, 100000); }, "a texture of 100000 x 8 texels exceeds"},
        {"tall", [](auto& f) { putU32(f, 24, 16385); }, "a texture of 8 x 16385 texels exceeds"},
        {"mip chain", [](auto& f) { putU32(f, 40, 1000000); }, "level count 1000000 does not fit 8 x 8 texels"},
        {"layers", [](auto& f) { putU32(f, 32, 100000); }, "(depth 0, 100000 layers)"},
        {"faces", [](auto& f) { putU32(f, 36, 1000000); }, "face count 1000000 is not 1 or 6"},
    };
    const std::vector<std::byte> good = ktx2::write(cube(97, 8, 3, 8));
    for (const Corruption& c : cases) {
        const std::string error = errorOf(good, c);
        // Searching backwards from position 0 can match only at the start, so this tests for a
        // prefix.
        EXPECT_EQ(error.rfind("KTX2 file baked/specular.ktx2: ", 0), 0u) << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
    }
}

TEST(Ktx2, WriterRefusesTexturesOutsideTheSubset) {
    // Each texture breaks one rule: a face one byte short (15 instead of 16), a fourth level that
    // a side of 4 cannot have, an unsupported format, and a height that differs from the width.
    Texture wrongSize = cube(37, 4, 2, 4);
    wrongSize.images[1][3].pop_back();
    Texture tooManyLevels = cube(37, 4, 3, 4);
    tooManyLevels.levelCount = 4;
    Texture unsupported = cube(37, 4, 1, 4);
    unsupported.vkFormat = 100;
    Texture notSquare = cube(37, 4, 1, 4);
    notSquare.height = 2;
    for (const Texture* texture : {&wrongSize, &tooManyLevels, &unsupported, &notSquare}) {
        EXPECT_THROW(ktx2::write(*texture), Ktx2Error);
    }
}

}  // namespace
