#pragma once

// Bounded reading of crate bytes: every offset, count and size is checked
// against the bytes before use, and every fault names the file and section.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace usd_reader::crate {

/// Largest block a compressed stream may declare.
inline constexpr std::uint64_t max_block_size = std::uint64_t{1} << 31;

/// Arrays shorter than this are never compressed.
inline constexpr std::uint64_t min_compressed_array_size = 16;

struct Version {
    std::uint8_t major = 0, minor = 0, patch = 0;
    bool at_least(int mi, int pa) const { return minor > mi || (minor == mi && patch >= pa); }
};

/// Names the file in errors: "{file}: malformed USDC {section}: {what}".
struct Source {
    std::string_view bytes;
    std::string_view file;
    [[noreturn]] void fail(std::string_view section, std::string_view what) const;
};

class Cursor {
public:
    Cursor(const Source& source, std::string_view section, std::uint64_t start, std::uint64_t end);

    [[noreturn]] void fail(std::string_view what) const { source_->fail(section_, what); }
    std::uint64_t position() const { return pos_; }
    std::uint64_t remaining() const { return end_ - pos_; }
    void seek(std::uint64_t position);
    std::string_view take(std::uint64_t size);

    template <class T>
    T read() {
        static_assert(std::is_trivially_copyable_v<T>);
        T value;
        std::memcpy(&value, take(sizeof(T)).data(), sizeof(T));
        return value;
    }
    /// A count of elements of at least `element_bytes` each that the rest of
    /// the range must be able to hold.
    std::uint64_t read_count(std::uint64_t element_bytes);

    const Source& source() const { return *source_; }
    std::string_view section() const { return section_; }

private:
    const Source* source_;
    std::string_view section_;
    std::uint64_t pos_;
    std::uint64_t end_;
};

/// Decompresses a block in the chunk framing (a chunk count byte, then one
/// LZ4 block or that many size-prefixed ones) to exactly `size` bytes.
std::string decompress(const Cursor& at, std::string_view block, std::uint64_t size);

/// Reads a compressed integer stream (its compressed size, then the block)
/// holding `count` integers of the given width.
std::vector<std::int32_t> read_compressed_ints32(Cursor& cursor, std::uint64_t count);
std::vector<std::int64_t> read_compressed_ints64(Cursor& cursor, std::uint64_t count);

}  // namespace usd_reader::crate
