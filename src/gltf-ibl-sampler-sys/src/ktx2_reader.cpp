/*
 * Parses a KTX2 file held in memory into a Texture, throwing a Ktx2Error that names the file at
 * the first rule it breaks. Control runs from the identifier through the fixed header, the
 * descriptor and the key and value data to the level images, and each stage relies on the checks
 * before it. Offsets and lengths taken from the file are tested against its size before the bytes
 * they point to are used. The texel data is copied out, so the Texture does not refer to the input
 * afterwards.
 */
#include "gltf_ibl_sampler_sys/ktx2.hpp"

#include "ktx2_layout.hpp"

#include <algorithm>
#include <cstring>
#include <string>

namespace IBLLib::ktx2 {
namespace {

/// Reads little-endian fields of one file; every failure names the file.
class ByteReader {
public:
    // Keeps only views, so the file bytes and the name must outlive the reader.
    ByteReader(std::span<const std::byte> file, std::string_view name) : m_file(file), m_name(name) {}

    std::uint32_t u32(std::size_t at) const { return static_cast<std::uint32_t>(little(at, 4)); }
    std::uint64_t u64(std::size_t at) const { return little(at, 8); }
    std::size_t size() const { return m_file.size(); }
    // Does no range check of its own; callers test the range with holds first.
    std::span<const std::byte> bytes(std::size_t at, std::size_t count) const { return m_file.subspan(at, count); }

    /// Whether [offset, offset + length) lies inside the file.
    bool holds(std::uint64_t offset, std::uint64_t length) const {
        // Subtracting instead of adding keeps a huge offset from wrapping: in a 100-byte file,
        // offset 2^64 - 8 with length 16 would add up to 8 and seem to fit.
        return offset <= m_file.size() && length <= m_file.size() - offset;
    }

    [[noreturn]] void fail(const std::string& what) const { throw Ktx2Error("KTX2 file " + std::string(m_name) + ": " + what); }

private:
    std::uint64_t little(std::size_t at, int count) const {
        if (!holds(at, count)) fail("the file is truncated");
        std::uint64_t value = 0;
        // Runs from the last byte to the first, so the bytes 10 01 00 00 (hex) give 0x110,
        // whatever the byte order of the host.
        for (int i = count; i-- > 0;) value = (value << 8) | std::to_integer<std::uint64_t>(m_file[at + i]);
        return value;
    }
    std::span<const std::byte> m_file;
    std::string_view m_name;
};

std::string texels(std::uint32_t width, std::uint32_t height) {
    return std::to_string(width) + " x " + std::to_string(height) + " texels";
}

// Checks the descriptor's range, alignment, sizes and texel size; its colour model, transfer
// function and samples are not compared.
void readDescriptor(const ByteReader& in, const layout::FormatDescription& format) {
    const std::uint32_t offset = in.u32(48);
    const std::uint32_t length = in.u32(52);
    if (length == 0 || !in.holds(offset, length)) in.fail("data format descriptor lies outside the file");
    if (offset % 4 != 0) in.fail("data format descriptor is not aligned");
    if (in.u32(offset) != length) in.fail("data format descriptor size does not match its index entry");
    // Room for the size word and a block header, 28 bytes, makes the reads at offsets 8 and 20
    // valid and keeps length - 4 below from wrapping.
    if (length < 4 + layout::basicBlockHeaderSize) in.fail("data format descriptor is too short");
    // The block size is the upper half of this word. Four samples give 88, and 88 - 24 = 64 is a
    // whole number of 16-byte samples.
    const std::uint32_t blockSize = in.u32(offset + 8) >> 16;
    if (blockSize < layout::basicBlockHeaderSize ||
        (blockSize - layout::basicBlockHeaderSize) % layout::sampleSize != 0 || blockSize > length - 4) {
        in.fail("basic descriptor block has a wrong size");
    }
    // The low byte of this word is the texel's size in the first plane, which must match the size
    // from the format table.
    if ((in.u32(offset + 20) & 0xFF) != format.texelSize) in.fail("descriptor texel size does not match the format");
}

// Walks entries made of a length, a NUL-terminated key, a value and padding. A zero length means
// no entries, though the offset must still lie within the file.
void readKeyValues(const ByteReader& in, Texture& texture) {
    const std::uint32_t offset = in.u32(56);
    const std::uint32_t length = in.u32(60);
    if (!in.holds(offset, length)) in.fail("key and value data lies outside the file");
    std::size_t at = offset;
    const std::size_t end = static_cast<std::size_t>(offset) + length;
    while (at < end) {
        if (end - at < 4) in.fail("key and value entry is truncated");
        const std::uint32_t entryLength = in.u32(at);
        // Four bytes are known to remain, so the subtraction cannot wrap.
        if (entryLength > end - at - 4) in.fail("key and value entry runs past its data");
        const auto entry = in.bytes(at + 4, entryLength);
        const auto* chars = reinterpret_cast<const char*>(entry.data());
        // The search is bounded by the entry, so a key without a NUL cannot run on into later
        // data. Finding one also ensures that the value's start and length below stay inside the
        // entry.
        const std::size_t keyLength = strnlen(chars, entry.size());
        if (keyLength == entry.size()) in.fail("key without terminating NUL");
        std::string value(chars + keyLength + 1, entry.size() - keyLength - 1);
        // Strips one closing NUL at most, so a value without one is kept whole.
        if (!value.empty() && value.back() == '\0') value.pop_back();
        texture.keyValues.emplace_back(std::string(chars, keyLength), std::move(value));
        // The stored length leaves out the padding: an entry of 10 bytes advances by 4 + 12 = 16.
        // If the last entry's padding is not counted in the data, this passes the end, which the
        // loop condition allows for.
        at += 4 + (static_cast<std::size_t>(entryLength) + 3) / 4 * 4;
    }
}

}  // namespace

Texture read(std::span<const std::byte> file, std::string_view name) {
    const ByteReader in(file, name);
    // Tested before the header length, so a short file of another kind is reported as lacking the
    // identifier rather than as truncated.
    if (file.size() < layout::identifier.size() ||
        std::memcmp(file.data(), layout::identifier.data(), layout::identifier.size()) != 0) {
        in.fail("identifier missing");
    }
    if (file.size() < layout::levelIndexOffset) {
        in.fail("the file is truncated: its " + std::to_string(file.size()) + " bytes end inside the " +
                std::to_string(layout::levelIndexOffset) + "-byte header");
    }
    Texture texture;
    texture.vkFormat = in.u32(12);
    const layout::FormatDescription* format = layout::describe(texture.vkFormat);
    if (format == nullptr) in.fail("format " + std::to_string(texture.vkFormat) + " is not supported");
    if (in.u32(16) != format->typeSize) in.fail("type size " + std::to_string(in.u32(16)) + " does not match the format");
    texture.width = in.u32(20);
    texture.height = in.u32(24);
    texture.faceCount = in.u32(36);
    texture.levelCount = in.u32(40);
    if (texture.width == 0 || texture.height == 0) in.fail("texture without texels (" + texels(texture.width, texture.height) + ")");
    // Bounds the sides before any byte size is computed from them.
    if (texture.width > maxSide || texture.height > maxSide) {
        in.fail("a texture of " + texels(texture.width, texture.height) + " exceeds the largest side of " + std::to_string(maxSide));
    }
    if (in.u32(28) != 0 || in.u32(32) != 0) {
        in.fail("3D and array textures are not supported (depth " + std::to_string(in.u32(28)) + ", " + std::to_string(in.u32(32)) +
                " layers)");
    }
    if (texture.faceCount != 1 && texture.faceCount != 6) in.fail("face count " + std::to_string(texture.faceCount) + " is not 1 or 6");
    if (texture.faceCount == 6 && texture.width != texture.height) {
        in.fail("cube faces must be square, not " + texels(texture.width, texture.height));
    }
    // The order matters: zero and more than 32 are ruled out first, so the shift is below 32. A
    // side of 256 allows 9 levels, since 256 >> 8 is 1, while a tenth would leave 0.
    if (texture.levelCount == 0 || texture.levelCount > 32 ||
        (std::max(texture.width, texture.height) >> (texture.levelCount - 1)) == 0) {
        in.fail("level count " + std::to_string(texture.levelCount) + " does not fit " + texels(texture.width, texture.height));
    }
    if (in.u32(44) != 0) in.fail("supercompression is not supported");
    if (!in.holds(layout::levelIndexOffset, layout::levelEntrySize * texture.levelCount)) in.fail("level index is truncated");

    readDescriptor(in, *format);
    readKeyValues(in, texture);

    const std::size_t alignment = layout::levelAlignment(format->texelSize);
    texture.images.resize(texture.levelCount);
    for (std::uint32_t level = 0; level < texture.levelCount; ++level) {
        const std::size_t entry = layout::levelIndexOffset + layout::levelEntrySize * level;
        const std::uint64_t offset = in.u64(entry);
        const std::uint64_t length = in.u64(entry + 8);
        const std::string levelName = "level " + std::to_string(level);
        if (!in.holds(offset, length)) in.fail(levelName + " lies outside the file");
        if (offset % alignment != 0) in.fail(levelName + " is not aligned");
        const std::size_t faceBytes = faceByteSize(texture, level);
        // The third field is the uncompressed length, which equals the stored one because
        // supercompression was refused above. An exact match also guarantees that the face slices
        // below stay inside the level.
        if (length != faceBytes * texture.faceCount || in.u64(entry + 16) != length) {
            in.fail(levelName + " has the wrong byte length");
        }
        for (std::uint32_t face = 0; face < texture.faceCount; ++face) {
            // Faces follow each other without gaps: with 64-byte faces and a level at offset 208,
            // face 1 begins at 272.
            const auto bytes = in.bytes(static_cast<std::size_t>(offset) + face * faceBytes, faceBytes);
            texture.images[level].emplace_back(bytes.begin(), bytes.end());
        }
    }
    return texture;
}

}  // namespace IBLLib::ktx2
