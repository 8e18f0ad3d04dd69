/*
 * Reads bounded ranges of the file and unpacks the LZ4 blocks and integer streams found in them. A
 * cursor hands out views of the source bytes and moves forward as they are taken; the integer
 * readers take a block from it, decompress it and then undo a delta coding. Sizes are tested
 * before memory is allocated for them, and a failed test throws a ReaderError through the cursor's
 * source.
 */
#include "crate_io.hpp"

#include "usd_reader/error.hpp"

#include <algorithm>
#include <fmt/format.h>
#include <lz4.h>

namespace usd_reader::crate {
namespace {

// LZ4 never expands a byte into more than 255 bytes.
constexpr std::uint64_t max_lz4_ratio = 255;

// Ties the output size to bytes really present, so a tiny block can't ask for a huge buffer: 10
// compressed bytes allow at most 10 * 255 + 64 = 2614.
std::uint64_t lz4_output_cap(std::uint64_t compressed) { return compressed * max_lz4_ratio + 64; }

// Decompresses the chunk framing into at most `capacity` bytes; returns the
// bytes produced.
std::string decompress_up_to(const Cursor& at, std::string_view block, std::uint64_t capacity) {
    if (block.empty()) at.fail("empty compressed block");
    capacity = std::min({capacity, lz4_output_cap(block.size()), max_block_size});
    std::string out(capacity, '\0');
    const auto chunks = static_cast<std::uint8_t>(block.front());
    block.remove_prefix(1);
    // Appends one chunk after the bytes already produced. LZ4 gets only the room left, so produced
    // never passes capacity and the subtraction can't wrap.
    auto run = [&](std::string_view chunk, std::uint64_t produced) {
        // The LZ4 call takes its sizes as int, and this limit keeps the cast below in range.
        const auto room = std::min<std::uint64_t>(capacity - produced, LZ4_MAX_INPUT_SIZE);
        const int n = LZ4_decompress_safe(chunk.data(), out.data() + produced, static_cast<int>(chunk.size()),
                                          static_cast<int>(room));
        if (n < 0) at.fail("bad LZ4 block");
        return produced + static_cast<std::uint64_t>(n);
    };
    std::uint64_t produced = 0;
    // A count of zero means the rest of the block is a single LZ4 block with no size prefix.
    if (chunks == 0) {
        if (block.size() > LZ4_MAX_INPUT_SIZE) at.fail("LZ4 block too large");
        produced = run(block, 0);
    } else {
        for (unsigned i = 0; i < chunks; ++i) {
            std::int32_t size = 0;
            if (block.size() < sizeof size) at.fail("truncated LZ4 chunk header");
            std::memcpy(&size, block.data(), sizeof size);
            block.remove_prefix(sizeof size);
            // The size is tested for being positive first, because a negative value cast to
            // unsigned would turn into a huge one.
            if (size <= 0 || static_cast<std::uint64_t>(size) > block.size()) at.fail("LZ4 chunk size outside the block");
            produced = run(block.substr(0, static_cast<std::size_t>(size)), produced);
            block.remove_prefix(static_cast<std::size_t>(size));
        }
    }
    // Capacity was an upper bound, so the unused zero bytes at the end are cut off.
    out.resize(produced);
    return out;
}

template <class Int, class Small, class Medium>
std::vector<Int> decode_integers(const Cursor& at, std::string_view encoded, std::uint64_t count) {
    using Unsigned = std::make_unsigned_t<Int>;
    // Two bits per integer, rounded up to whole bytes: 5 integers need 10 bits, so 2 bytes.
    const std::uint64_t code_bytes = (count * 2 + 7) / 8;
    if (encoded.size() < sizeof(Int) + code_bytes) at.fail("short integer-coded stream");
    Int common;
    std::memcpy(&common, encoded.data(), sizeof common);
    const char* codes = encoded.data() + sizeof(Int);
    std::string_view data = encoded.substr(sizeof(Int) + code_bytes);
    std::vector<Int> out(count);
    // The running sum is unsigned so that it wraps on overflow, which would be undefined for a
    // signed type.
    Unsigned previous = 0;
    for (std::uint64_t i = 0; i < count; ++i) {
        const unsigned code = (static_cast<unsigned char>(codes[i / 4]) >> (2 * (i % 4))) & 3u;
        auto take = [&]<class T>(T) -> Int {
            if (data.size() < sizeof(T)) at.fail("short integer-coded stream");
            T v;
            std::memcpy(&v, data.data(), sizeof v);
            data.remove_prefix(sizeof v);
            return static_cast<Int>(v);
        };
        // Code 0 uses the shared delta and consumes no data; codes 1, 2 and 3 read a small, medium
        // or full-width delta. With common 1, codes 0, 0, 1 and a small value of 5, the output is
        // 1, 2, 7.
        const Int delta = code == 0 ? common : code == 1 ? take(Small{}) : code == 2 ? take(Medium{}) : take(Int{});
        previous = static_cast<Unsigned>(previous + static_cast<Unsigned>(delta));
        out[i] = static_cast<Int>(previous);
    }
    return out;
}

template <class Int, class Small, class Medium>
std::vector<Int> read_compressed_ints(Cursor& cursor, std::uint64_t count) {
    const auto size = cursor.read<std::uint64_t>();
    if (size > cursor.remaining()) cursor.fail("compressed integers extend past the section");
    const auto block = cursor.take(size);
    // Returns only after the block has been taken, so the cursor stands at the next item even for
    // an empty list.
    if (count == 0) return {};
    // Two bits of code per integer at the least.
    if (count / 4 > lz4_output_cap(size)) cursor.fail("integer count larger than the bytes");
    // Worst case, with a full-width delta for each integer: four 32-bit integers need at most 4 +
    // 1 + 16 = 21 bytes.
    const std::uint64_t encoded_max = sizeof(Int) + (count * 2 + 7) / 8 + count * sizeof(Int);
    return decode_integers<Int, Small, Medium>(cursor, decompress_up_to(cursor, block, encoded_max), count);
}

}  // namespace

void Source::fail(std::string_view section, std::string_view what) const {
    throw ReaderError(fmt::format("{}: malformed USDC {}: {}", file, section, what));
}

// Keeps a pointer to the source, which must outlive the cursor. The check sets up pos_ <= end_,
// which seek and take preserve and remaining relies on.
Cursor::Cursor(const Source& source, std::string_view section, std::uint64_t start, std::uint64_t end)
    : source_(&source), section_(section), pos_(start), end_(end) {
    if (start > end || end > source.bytes.size()) fail("range outside the file");
}

void Cursor::seek(std::uint64_t position) {
    if (position > end_) fail(fmt::format("offset {} outside the file", position));
    pos_ = position;
}

std::string_view Cursor::take(std::uint64_t size) {
    // Compares with the bytes left instead of adding size to pos_, since that sum could wrap for a
    // huge size.
    if (size > end_ - pos_) fail(pos_ >= end_ ? "read past the end" : "truncated data");
    const auto out = source_->bytes.substr(pos_, size);
    pos_ += size;
    return out;
}

std::uint64_t Cursor::read_count(std::uint64_t element_bytes) {
    const auto count = read<std::uint64_t>();
    // Dividing avoids an overflow in count * element_bytes: with 100 bytes left and 32 per
    // element, a count of 3 passes and 4 fails.
    if (element_bytes != 0 && count > remaining() / element_bytes)
        fail(fmt::format("count {} larger than the bytes", count));
    return count;
}

std::string decompress(const Cursor& at, std::string_view block, std::uint64_t size) {
    if (size > max_block_size) at.fail(fmt::format("declared size {} exceeds 2 GiB", size));
    if (size > lz4_output_cap(block.size())) at.fail(fmt::format("declared size {} larger than the bytes", size));
    auto out = decompress_up_to(at, block, size);
    // Output that would exceed size already fails inside LZ4, so this catches blocks that hold too
    // little.
    if (out.size() != size) at.fail(fmt::format("declared size {} but block holds {} bytes", size, out.size()));
    return out;
}

std::vector<std::int32_t> read_compressed_ints32(Cursor& cursor, std::uint64_t count) {
    return read_compressed_ints<std::int32_t, std::int8_t, std::int16_t>(cursor, count);
}

std::vector<std::int64_t> read_compressed_ints64(Cursor& cursor, std::uint64_t count) {
    return read_compressed_ints<std::int64_t, std::int16_t, std::int32_t>(cursor, count);
}

}  // namespace usd_reader::crate
