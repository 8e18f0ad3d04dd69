/*
 * Lists the entries of a USDZ archive held in memory, giving each one's name and the position and
 * size of its data without copying the contents. It finds the end record by searching backwards,
 * walks the central directory from there, and follows each entry to its local header to locate the
 * data. Reads go through Bytes, which checks bounds and throws ReaderError naming the package.
 */
#include "usd_reader/zip.hpp"

#include "usd_reader/error.hpp"

#include <cstdint>
#include <fmt/format.h>

namespace usd_reader {
namespace {

constexpr std::uint32_t end_of_directory_signature = 0x06054b50;
constexpr std::uint32_t directory_signature = 0x02014b50;
constexpr std::uint32_t local_header_signature = 0x04034b50;
constexpr std::size_t end_of_directory_size = 22;
constexpr std::size_t directory_header_size = 46;
constexpr std::size_t local_header_size = 30;

class Bytes {
public:
    // Keeps views only, so the archive and name must outlive this object.
    Bytes(std::string_view data, std::string_view name) : data_(data), name_(name) {}

    [[noreturn]] void fail(std::string_view what) const {
        throw ReaderError(fmt::format("invalid USDZ package {}: {}", name_, what));
    }
    // Assembles a little-endian number of at most 4 bytes: 50 4b 05 06 reads as 0x06054b50.
    // Testing the offset first keeps the subtraction from wrapping, and the unsigned char cast
    // stops bytes from 0x80 up from sign-extending.
    std::uint32_t read(std::size_t offset, std::size_t width) const {
        if (offset > data_.size() || width > data_.size() - offset) fail("truncated archive");
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < width; ++i)
            value |= static_cast<std::uint32_t>(static_cast<unsigned char>(data_[offset + i])) << (8 * i);
        return value;
    }
    std::uint32_t u16(std::size_t offset) const { return read(offset, 2); }
    std::uint32_t u32(std::size_t offset) const { return read(offset, 4); }
    std::size_t size() const { return data_.size(); }
    std::string_view slice(std::size_t offset, std::size_t count) const {
        if (offset > data_.size() || count > data_.size() - offset) fail("truncated archive");
        return data_.substr(offset, count);
    }

private:
    std::string_view data_;
    std::string_view name_;
};

}  // namespace

std::vector<ZipEntry> read_zip_entries(std::string_view archive, std::string_view name) {
    const Bytes bytes(archive, name);
    if (archive.size() < end_of_directory_size) bytes.fail("truncated archive");
    // The record sits at the end, possibly followed by a comment of up to 64 KiB.
    std::size_t end = archive.size() - end_of_directory_size;
    // For 100000 bytes the search runs from 99978 down to 34443. In a short archive it stops at 0,
    // and testing for lowest before decrementing keeps end from wrapping.
    const std::size_t lowest = end > 0xffff ? end - 0xffff : 0;
    while (bytes.u32(end) != end_of_directory_signature) {
        if (end == lowest) bytes.fail("no end of central directory record");
        --end;
    }
    const std::uint32_t count = bytes.u16(end + 10);
    const std::uint32_t directory_size = bytes.u32(end + 12);
    const std::uint32_t directory_offset = bytes.u32(end + 16);
    // All-ones fields are how zip64 marks values kept in its own larger records.
    if (count == 0xffff || directory_offset == 0xffffffffu) bytes.fail("zip64 archives are not supported");
    if (directory_offset > end || directory_size > end - directory_offset) bytes.fail("truncated archive");
    if (count == 0) bytes.fail("the package has no entries");

    std::vector<ZipEntry> entries;
    std::size_t at = directory_offset;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (bytes.u32(at) != directory_signature) bytes.fail("bad central directory entry");
        const std::uint32_t method = bytes.u16(at + 10);
        const std::uint32_t compressed = bytes.u32(at + 20);
        const std::uint32_t uncompressed = bytes.u32(at + 24);
        const std::uint32_t name_length = bytes.u16(at + 28);
        const std::uint32_t extra_length = bytes.u16(at + 30);
        const std::uint32_t comment_length = bytes.u16(at + 32);
        const std::uint32_t local_offset = bytes.u32(at + 42);
        std::string entry_name(bytes.slice(at + directory_header_size, name_length));
        if (method != 0)
            bytes.fail(fmt::format("entry {} is compressed (method {}); USDZ entries must be stored uncompressed",
                                   entry_name, method));
        // A stored entry has equal sizes.
        if (compressed != uncompressed || compressed == 0xffffffffu || local_offset == 0xffffffffu)
            bytes.fail(fmt::format("entry {} has inconsistent sizes", entry_name));
        if (bytes.u32(local_offset) != local_header_signature)
            bytes.fail(fmt::format("entry {} has no local header", entry_name));
        // The name and extra lengths are read again because the local header's may differ from the
        // directory's. With offset 0, a 10-byte name and 24 extra bytes, data starts at 64.
        // Widening to size_t first avoids 32-bit overflow.
        const std::size_t data = std::size_t{local_offset} + local_header_size + bytes.u16(local_offset + 26) +
                                 bytes.u16(local_offset + 28);
        // Called only for its bounds check, so a recorded range lies inside the archive.
        bytes.slice(data, compressed);
        entries.push_back({std::move(entry_name), data, compressed});
        // Directory records vary in length, so the next one starts after this one's name, extra
        // field and comment.
        at += directory_header_size + name_length + extra_length + comment_length;
    }
    return entries;
}

}  // namespace usd_reader
