/*
 * Serialises a Texture to KTX2 bytes after checking that its images agree with its header fields.
 * The descriptor and key and value offsets are computed up front, since the header that names them
 * is emitted first, so the later appends must follow exactly that order and size. Level offsets
 * are known only once the images are placed and are patched into a zeroed index. The format query
 * and face size calculation here also serve the code that builds or reads textures.
 */
#include "gltf_ibl_sampler_sys/ktx2.hpp"

#include "ktx2_layout.hpp"

#include <algorithm>
#include <string>

namespace IBLLib::ktx2 {
namespace {

// Appends little-endian fields to one growing buffer, so its size is also the current file offset.
class ByteWriter {
public:
    void u32(std::uint32_t value) { little(value, 4); }
    void u64(std::uint64_t value) { little(value, 8); }
    void bytes(std::span<const std::byte> data) { m_out.insert(m_out.end(), data.begin(), data.end()); }
    // Adds a closing NUL that the string's own size does not count.
    void text(const std::string& value) {
        for (char c : value) m_out.push_back(static_cast<std::byte>(c));
        m_out.push_back(std::byte{0});
    }
    void padTo(std::size_t alignment) {
        while (m_out.size() % alignment != 0) m_out.push_back(std::byte{0});
    }
    // Overwrites eight bytes that must already have been written; it does not extend the buffer.
    void patchU64(std::size_t at, std::uint64_t value) {
        for (int i = 0; i < 8; ++i) m_out[at + i] = static_cast<std::byte>((value >> (8 * i)) & 0xFF);
    }
    std::size_t size() const { return m_out.size(); }
    // Moves the buffer out, so this is the last call on a writer.
    std::vector<std::byte> take() { return std::move(m_out); }

private:
    void little(std::uint64_t value, int count) {
        for (int i = 0; i < count; ++i) m_out.push_back(static_cast<std::byte>((value >> (8 * i)) & 0xFF));
    }
    std::vector<std::byte> m_out;
};

// Runs before anything is emitted. The null format test comes first because write dereferences the
// format as soon as this returns.
void check(const Texture& texture, const layout::FormatDescription* format) {
    if (format == nullptr) throw Ktx2Error("KTX2 format " + std::to_string(texture.vkFormat) + " is not supported");
    if (texture.width == 0 || texture.height == 0 || texture.levelCount == 0) {
        throw Ktx2Error("KTX2 texture without texels");
    }
    if (texture.faceCount != 1 && texture.faceCount != 6) throw Ktx2Error("KTX2 face count must be 1 or 6");
    if (texture.faceCount == 6 && texture.width != texture.height) throw Ktx2Error("KTX2 cube faces must be square");
    if (texture.levelCount > 32 || (std::max(texture.width, texture.height) >> (texture.levelCount - 1)) == 0) {
        throw Ktx2Error("KTX2 level count too large for the size");
    }
    if (texture.images.size() != texture.levelCount) throw Ktx2Error("KTX2 texture misses level images");
    for (std::uint32_t level = 0; level < texture.levelCount; ++level) {
        if (texture.images[level].size() != texture.faceCount) throw Ktx2Error("KTX2 texture misses face images");
        // Exact sizes matter because faces are stored back to back: a wrong one would shift those
        // after it.
        for (const auto& face : texture.images[level]) {
            if (face.size() != faceByteSize(texture, level)) {
                throw Ktx2Error("KTX2 image of level " + std::to_string(level) + " has the wrong size");
            }
        }
    }
}

}  // namespace

bool isSupportedFormat(std::uint32_t vkFormat) { return layout::describe(vkFormat) != nullptr; }

// Sides never drop below one texel: an 8 x 2 texture at level 2 is 2 x 1, or 8 bytes at 4 bytes
// per texel. An unsupported format or a level of 32 or more gives 0; shifting a 32-bit side that
// far would be undefined.
std::size_t faceByteSize(const Texture& texture, std::uint32_t level) {
    const layout::FormatDescription* format = layout::describe(texture.vkFormat);
    if (format == nullptr || level >= 32) return 0;
    const std::size_t width = std::max<std::size_t>(1, texture.width >> level);
    const std::size_t height = std::max<std::size_t>(1, texture.height >> level);
    return width * height * format->texelSize;
}

std::vector<std::byte> write(const Texture& texture) {
    const layout::FormatDescription* format = layout::describe(texture.vkFormat);
    check(texture, format);

    const std::vector<std::uint32_t> descriptor = layout::basicDescriptor(*format);
    // With 6 levels the descriptor starts at 80 + 24 * 6 = 224 and, being 92 bytes long, puts the
    // key and value data at 316.
    const std::size_t dfdOffset = layout::levelIndexOffset + layout::levelEntrySize * texture.levelCount;
    const std::size_t dfdLength = descriptor.size() * 4;
    const std::string key = "KTXwriter";
    const std::string value = writerName;
    const std::size_t entryLength = key.size() + 1 + value.size() + 1;
    const std::size_t kvdOffset = dfdOffset + dfdLength;
    // Counts the length word and the padding, while entryLength counts neither. The data starts at
    // a multiple of 4, so padTo(4) below adds just the padding reckoned here.
    const std::size_t kvdLength = 4 + (entryLength + 3) / 4 * 4;

    ByteWriter out;
    out.bytes(std::as_bytes(std::span(layout::identifier)));
    out.u32(texture.vkFormat);
    out.u32(format->typeSize);
    out.u32(texture.width);
    out.u32(texture.height);
    out.u32(0);  // pixelDepth: not a 3D texture
    out.u32(0);  // layerCount: not an array
    out.u32(texture.faceCount);
    out.u32(texture.levelCount);
    out.u32(0);  // no supercompression

    // The identifier and nine words fill the 48-byte header; these four words and two 64-bit zeros
    // bring the level index to offset 80.
    out.u32(static_cast<std::uint32_t>(dfdOffset));
    out.u32(static_cast<std::uint32_t>(dfdLength));
    out.u32(static_cast<std::uint32_t>(kvdOffset));
    out.u32(static_cast<std::uint32_t>(kvdLength));
    out.u64(0);  // no supercompression global data
    out.u64(0);

    // The level index is filled once the images are placed.
    const std::size_t levelIndex = out.size();
    for (std::uint32_t level = 0; level < texture.levelCount; ++level) {
        out.u64(0);
        out.u64(0);
        out.u64(0);
    }

    for (std::uint32_t word : descriptor) out.u32(word);

    out.u32(static_cast<std::uint32_t>(entryLength));
    out.text(key);
    out.text(value);
    out.padTo(4);

    const std::size_t alignment = layout::levelAlignment(format->texelSize);
    // Places the smallest level first, as KTX2 requires, while the index stays ordered from level
    // 0. Testing before the decrement lets the unsigned counter finish at level 0.
    for (std::uint32_t level = texture.levelCount; level-- > 0;) {
        out.padTo(alignment);
        const std::size_t offset = out.size();
        for (const auto& face : texture.images[level]) out.bytes(face);
        const std::size_t length = out.size() - offset;
        const std::size_t entry = levelIndex + layout::levelEntrySize * level;
        out.patchU64(entry, offset);
        out.patchU64(entry + 8, length);
        // Without supercompression the uncompressed length is the stored length.
        out.patchU64(entry + 16, length);
    }
    return out.take();
}

}  // namespace IBLLib::ktx2
