/*
 * Decodes MessagePack from a byte view: a marker byte is taken, classified by tag_of, and followed
 * by the length or value bytes that belong to it. The typed readers get those bytes through number
 * or container_length, which end in read_be, and through read_payload; both refuse to run beyond
 * the input. Position, put-back marker and depth are shared by all calls, so calls must follow the
 * order of the input, and each begin_seq or begin_map needs its end call to return the depth.
 * Errors leave as DecodeError, with the source possibly partway through a value. ByteSource gives
 * single bytes through the same interface.
 */
#include "msgpack_source.hpp"

#include "tarquen_scene_descriptor/io/error.hpp"
#include "texts.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <bit>

namespace tarquen_scene_descriptor::io {
namespace {

using Kind = DecodeError::Kind;

// The range tests rely on their rising order, each one taking its lower bound from the test before
// it; the switch then sees only 0xc0 to 0xdf.
Tag tag_of(std::uint8_t m) {
    if (m <= 0x7f) return Tag::UInt;
    if (m <= 0x8f) return Tag::Map;
    if (m <= 0x9f) return Tag::Array;
    if (m <= 0xbf) return Tag::Str;
    if (m >= 0xe0) return Tag::NegInt;
    switch (m) {
        case 0xc0: return Tag::Nil;
        case 0xc1: return Tag::Reserved;
        case 0xc2:
        case 0xc3: return Tag::Bool;
        case 0xc4:
        case 0xc5:
        case 0xc6: return Tag::Bin;
        case 0xca:
        case 0xcb: return Tag::Float;
        case 0xcc:
        case 0xcd:
        case 0xce:
        case 0xcf: return Tag::UInt;
        // The tag follows the marker's family, not the sign of the value: 0xd0 0x05 is tagged
        // NegInt though it holds 5.
        case 0xd0:
        case 0xd1:
        case 0xd2:
        case 0xd3: return Tag::NegInt;
        case 0xd9:
        case 0xda:
        case 0xdb: return Tag::Str;
        case 0xdc:
        case 0xdd: return Tag::Array;
        case 0xde:
        case 0xdf: return Tag::Map;
        default: return Tag::Ext;
    }
}

std::string marker_word(std::uint8_t m) {
    if (m <= 0x7f) return fmt::format("FixPos({})", m);
    if (m <= 0x8f) return fmt::format("FixMap({})", m & 0x0f);
    if (m <= 0x9f) return fmt::format("FixArray({})", m & 0x0f);
    if (m <= 0xbf) return fmt::format("FixStr({})", m & 0x1f);
    // Going through int8_t recovers the sign: 0xff prints as -1 and 0xe0 as -32.
    if (m >= 0xe0) return fmt::format("FixNeg({})", static_cast<int>(static_cast<std::int8_t>(m)));
    // Indexed by m - 0xc0, so the order must match the marker values from 0xc0 to 0xdf; 0xc4, for
    // example, picks entry 4, "Bin8".
    static constexpr const char* words[] = {"Null",   "Reserved", "False",    "True",    "Bin8",    "Bin16",
                                            "Bin32",  "Ext8",     "Ext16",    "Ext32",   "F32",     "F64",
                                            "U8",     "U16",      "U32",      "U64",     "I8",      "I16",
                                            "I32",    "I64",      "FixExt1",  "FixExt2", "FixExt4", "FixExt8",
                                            "FixExt16", "Str8",   "Str16",    "Str32",   "Array16", "Array32",
                                            "Map16",  "Map32"};
    return words[m - 0xc0];
}

[[noreturn]] void throw_invalid_utf8(std::string_view bytes) {
    throw DecodeError(Kind::InvalidUtf8, "string found to be invalid utf8: " + texts::utf8_error(bytes).value_or(""));
}

// Kinds that read_number and read_bool reject by marker alone, without reading the length or
// payload behind it.
bool is_container_or_text(Tag tag) {
    return tag == Tag::Str || tag == Tag::Bin || tag == Tag::Array || tag == Tag::Map || tag == Tag::Ext;
}

}  // namespace

MsgpackSource::MsgpackSource(std::string_view bytes, std::size_t depth_budget)
    : bytes_(bytes), depth_(depth_budget), reserve_budget_(bytes.size()) {}

// A declared count may be far larger than the input can hold, so it is capped by the bytes left
// and by the shared budget. With 100 input bytes, 95 left, a count of 1000000 and 12-byte
// elements, the result is min(1000000, 95, 8) = 8, and the budget drops from 100 to 4. The result
// is only a capacity hint; it does not limit how many elements are read.
std::size_t MsgpackSource::reservation(std::size_t count, std::size_t element_size) {
    // Keeps the division below defined for an element size of zero.
    const std::size_t size = std::max<std::size_t>(element_size, 1);
    const std::size_t elements = std::min({count, bytes_.size() - pos_, reserve_budget_ / size});
    reserve_budget_ -= elements * size;
    return elements;
}

std::uint8_t MsgpackSource::take_marker() {
    // pos_ already stands behind a put-back marker, so returning it must not advance pos_ again.
    if (pending_) {
        const std::uint8_t m = *pending_;
        pending_.reset();
        return m;
    }
    if (pos_ >= bytes_.size()) {
        throw DecodeError(Kind::MarkerRead, "IO error while reading marker: failed to fill whole buffer");
    }
    return static_cast<std::uint8_t>(bytes_[pos_++]);
}

std::uint64_t MsgpackSource::read_be(std::size_t width) {
    // Comparing with the remaining size, rather than adding width to pos_, cannot overflow,
    // because pos_ never passes the end.
    if (bytes_.size() - pos_ < width) {
        pos_ = bytes_.size();
        throw DecodeError(Kind::DataRead, "IO error while reading data: failed to fill whole buffer");
    }
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i) value = (value << 8) | static_cast<std::uint8_t>(bytes_[pos_ + i]);
    pos_ += width;
    return value;
}

std::string_view MsgpackSource::read_payload(std::size_t length) {
    if (bytes_.size() - pos_ < length) {
        pos_ = bytes_.size();
        throw DecodeError(Kind::DataRead, "IO error while reading data: unexpected end of file");
    }
    // The payload is a view into the input, not a copy, so it lasts only as long as the caller's
    // bytes.
    const std::string_view payload = bytes_.substr(pos_, length);
    pos_ += length;
    return payload;
}

// Short forms carry the length in the marker's low bits (0x93 gives 3, 0xa5 gives 5); longer ones
// read it from the next 1, 2 or 4 bytes. Maps count pairs, and ext lengths leave out the type
// byte. Other markers give 0 and consume nothing.
std::size_t MsgpackSource::container_length(std::uint8_t m) {
    if (m >= 0x80 && m <= 0x8f) return m & 0x0f;
    if (m >= 0x90 && m <= 0x9f) return m & 0x0f;
    if (m >= 0xa0 && m <= 0xbf) return m & 0x1f;
    switch (m) {
        case 0xc4:
        case 0xc7:
        case 0xd9: return read_be(1);
        case 0xc5:
        case 0xc8:
        case 0xda:
        case 0xdc:
        case 0xde: return read_be(2);
        case 0xc6:
        case 0xc9:
        case 0xdb:
        case 0xdd:
        case 0xdf: return read_be(4);
        case 0xd4: return 1;
        case 0xd5: return 2;
        case 0xd6: return 4;
        case 0xd7: return 8;
        case 0xd8: return 16;
        default: return 0;
    }
}

// Consumes value bytes only when the marker is a number; otherwise it returns nullopt with the
// position unchanged, so callers can go on to treat the marker as something else.
std::optional<MsgpackSource::Number> MsgpackSource::number(std::uint8_t m) {
    using K = Number::Kind;
    if (m <= 0x7f) return Number{K::Unsigned, m};
    if (m >= 0xe0) return Number{K::Signed, 0, static_cast<std::int8_t>(m)};
    switch (m) {
        case 0xcc: return Number{K::Unsigned, read_be(1)};
        case 0xcd: return Number{K::Unsigned, read_be(2)};
        case 0xce: return Number{K::Unsigned, read_be(4)};
        case 0xcf: return Number{K::Unsigned, read_be(8)};
        // The narrowing cast restores the sign before widening: 0xd0 0xfe reads 254, which becomes
        // -2. The same holds for the wider forms.
        case 0xd0: return Number{K::Signed, 0, static_cast<std::int8_t>(read_be(1))};
        case 0xd1: return Number{K::Signed, 0, static_cast<std::int16_t>(read_be(2))};
        case 0xd2: return Number{K::Signed, 0, static_cast<std::int32_t>(read_be(4))};
        case 0xd3: return Number{K::Signed, 0, static_cast<std::int64_t>(read_be(8))};
        case 0xca: return Number{K::Float, 0, 0, std::bit_cast<float>(static_cast<std::uint32_t>(read_be(4)))};
        case 0xcb: return Number{K::Float, 0, 0, std::bit_cast<double>(read_be(8))};
        default: return std::nullopt;
    }
}

void MsgpackSource::enter() {
    // The budget is spent when it reaches zero, so a budget of 3 allows two open containers and
    // the third throws.
    if (--depth_ == 0) throw DecodeError(Kind::DepthLimitExceeded, "depth limit exceeded");
}

void MsgpackSource::unexpected_marker(std::uint8_t m) {
    throw DecodeError(Kind::UnexpectedMarker, "wrong msgpack marker " + marker_word(m));
}

// Reads on into the value to word it, so a cut-off value, bad UTF-8 text or a spent depth budget
// raises its own error in place of the type message. Containers are entered without a matching
// leave, which is harmless only because callers throw right after using the text.
std::string MsgpackSource::describe(std::uint8_t m) {
    if (auto n = number(m)) {
        switch (n->kind) {
            case Number::Kind::Unsigned: return texts::integer(n->u);
            case Number::Kind::Signed: return texts::integer(n->i);
            case Number::Kind::Float: return texts::floating(n->f);
        }
    }
    switch (tag_of(m)) {
        case Tag::Nil: return "unit value";
        case Tag::Bool: return m == 0xc3 ? "boolean `true`" : "boolean `false`";
        case Tag::Str: {
            const std::string_view text = read_payload(container_length(m));
            if (texts::utf8_error(text)) fail_utf8(text);
            return texts::string(text);
        }
        case Tag::Bin: read_payload(container_length(m)); return "byte array";
        case Tag::Array: container_length(m); enter(); return "sequence";
        case Tag::Map: container_length(m); enter(); return "map";
        case Tag::Ext: container_length(m); read_be(1); enter(); return "newtype struct";
        default: unexpected_marker(m);
    }
}

Tag MsgpackSource::peek() {
    const std::uint8_t m = take_marker();
    put_back(m);
    return tag_of(m);
}

MsgpackSource::Number MsgpackSource::read_number(std::string_view expected) {
    const std::uint8_t m = take_marker();
    if (auto n = number(m)) return *n;
    // What passes this test is nil or a boolean, the only kinds here that get an invalid-type
    // message.
    if (is_container_or_text(tag_of(m)) || m == 0xc1) unexpected_marker(m);
    fail(texts::invalid_type(describe(m), expected));
}

bool MsgpackSource::read_bool() {
    const std::uint8_t m = take_marker();
    if (m == 0xc2 || m == 0xc3) return m == 0xc3;
    if (is_container_or_text(tag_of(m)) || m == 0xc1) unexpected_marker(m);
    fail(texts::invalid_type(describe(m), "a boolean"));
}

// Integers are accepted and converted; beyond 2^53 in magnitude the conversion may round.
double MsgpackSource::read_float(std::string_view expected) {
    const Number n = read_number(expected);
    switch (n.kind) {
        case Number::Kind::Unsigned: return static_cast<double>(n.u);
        case Number::Kind::Signed: return static_cast<double>(n.i);
        case Number::Kind::Float: return n.f;
    }
    return 0.0;
}

std::uint64_t MsgpackSource::read_uint(std::uint64_t max, std::string_view expected) {
    const Number n = read_number(expected);
    if (n.kind == Number::Kind::Float) fail(texts::invalid_type(texts::floating(n.f), expected));
    if (n.kind == Number::Kind::Signed) {
        // The sign is tested before the cast, since -1 would turn into the largest 64-bit value
        // and could pass the comparison with max.
        if (n.i < 0 || static_cast<std::uint64_t>(n.i) > max) fail(texts::invalid_value(texts::integer(n.i), expected));
        return static_cast<std::uint64_t>(n.i);
    }
    if (n.u > max) fail(texts::invalid_value(texts::integer(n.u), expected));
    return n.u;
}

// Expects min <= 0 <= max: an unsigned value is held against max alone, and that comparison is
// done unsigned because the value may exceed the int64 range.
std::int64_t MsgpackSource::read_int(std::int64_t min, std::int64_t max, std::string_view expected) {
    const Number n = read_number(expected);
    if (n.kind == Number::Kind::Float) fail(texts::invalid_type(texts::floating(n.f), expected));
    if (n.kind == Number::Kind::Unsigned) {
        if (n.u > static_cast<std::uint64_t>(max)) fail(texts::invalid_value(texts::integer(n.u), expected));
        return static_cast<std::int64_t>(n.u);
    }
    if (n.i < min || n.i > max) fail(texts::invalid_value(texts::integer(n.i), expected));
    return n.i;
}

std::string MsgpackSource::read_string(std::string_view expected) {
    const std::uint8_t m = take_marker();
    const Tag tag = tag_of(m);
    if (tag == Tag::Str || tag == Tag::Bin) {
        const std::string_view text = read_payload(container_length(m));
        if (texts::utf8_error(text)) {
            // Both str and bin are accepted when they hold UTF-8, but they fail differently: bad
            // text gives an InvalidUtf8 error, a bad bin an invalid-value message.
            if (tag == Tag::Str) fail_utf8(text);
            fail(texts::invalid_value("byte array", expected));
        }
        return std::string(text);
    }
    fail(texts::invalid_type(describe(m), expected));
}

bool MsgpackSource::take_nil() {
    const std::uint8_t m = take_marker();
    if (m == 0xc0) return true;
    put_back(m);
    return false;
}

// Does not check the marker's kind, so the caller must have peeked an array first; a nil, for
// instance, would count as an empty sequence. The length is read before the depth is charged.
std::size_t MsgpackSource::begin_seq() {
    const std::size_t count = container_length(take_marker());
    enter();
    return count;
}

bool MsgpackSource::seq_next(std::size_t index, std::size_t count) { return index < count; }

// With ended false, leftover elements are an error: 2 consumed of 3 throws, and the message names
// the 2. Passing true skips the check, so the caller must then have read to the end itself.
void MsgpackSource::end_seq(bool ended, std::size_t consumed, std::size_t count) {
    if (!ended && consumed < count) {
        throw DecodeError(Kind::LengthMismatch, fmt::format("array had incorrect length, expected {}", consumed));
    }
    leave();
}

std::size_t MsgpackSource::begin_map() { return begin_seq(); }

bool MsgpackSource::map_next(std::size_t index, std::size_t count) { return index < count; }

void MsgpackSource::end_map() { leave(); }

Key MsgpackSource::read_key(std::string_view expected) {
    const std::uint8_t m = take_marker();
    const Tag tag = tag_of(m);
    if (tag == Tag::Str || tag == Tag::Bin) {
        const std::string_view bytes = read_payload(container_length(m));
        // Bad text is flagged rather than thrown, leaving the decision to the caller; a bin key is
        // never flagged. The bytes are a view into the input.
        return Key{.bytes = bytes, .bad_text = tag == Tag::Str && texts::utf8_error(bytes).has_value()};
    }
    // Only unsigned markers serve as an index; a positive number written with a signed marker
    // falls through to the type error.
    if (tag == Tag::UInt) return Key{.is_index = true, .index = number(m)->u, .bytes = {}, .bad_text = false};
    fail(texts::invalid_type(describe(m), expected));
}

// Takes a map of exactly one pair. It does not charge the depth budget, which matches
// end_variant_map giving nothing back.
void MsgpackSource::begin_variant_map() {
    const std::size_t count = container_length(take_marker());
    if (count != 1) throw DecodeError(Kind::LengthMismatch, fmt::format("array had incorrect length, expected {}", count));
}

void MsgpackSource::read_unit_payload() {
    const std::uint8_t m = take_marker();
    if (m != 0xc0) unexpected_marker(m);
}

std::string_view MsgpackSource::read_bin() { return read_payload(container_length(take_marker())); }

// Consumes the text only when it is not UTF-8. Otherwise the position returns to just behind the
// marker and the marker is put back, so the length bytes are read again and the next call sees the
// value untouched.
std::optional<std::string_view> MsgpackSource::take_non_utf8_text() {
    const std::uint8_t m = take_marker();
    if (tag_of(m) == Tag::Str) {
        const std::size_t start = pos_;
        const std::string_view text = read_payload(container_length(m));
        if (texts::utf8_error(text)) return text;
        pos_ = start;
    }
    put_back(m);
    return std::nullopt;
}

// Recursion is bounded by the depth budget, and a huge count over short input stops when
// take_marker finds no more bytes.
void MsgpackSource::skip() {
    const std::uint8_t m = take_marker();
    if (number(m)) return;
    switch (tag_of(m)) {
        case Tag::Nil:
        case Tag::Bool: return;
        case Tag::Str:
        case Tag::Bin: read_payload(container_length(m)); return;
        case Tag::Ext: {
            const std::size_t length = container_length(m);
            // An ext value charges one level although nothing nests in it, so it can exceed the
            // limit just as an array can.
            enter();
            read_be(1);
            read_payload(length);
            leave();
            return;
        }
        case Tag::Array:
        case Tag::Map: {
            const std::size_t count = container_length(m);
            // A map count is in pairs, so a map of 3 skips 6 values.
            const std::size_t values = tag_of(m) == Tag::Map ? 2 : 1;
            enter();
            for (std::size_t i = 0; i < count; ++i) {
                for (std::size_t v = 0; v < values; ++v) skip();
            }
            leave();
            return;
        }
        default: unexpected_marker(m);
    }
}

void MsgpackSource::invalid_type(std::string_view expected) {
    // Works straight after peek, because the marker put back there is the one taken here.
    const std::uint8_t m = take_marker();
    fail(texts::invalid_type(describe(m), expected));
}

void MsgpackSource::fail(const std::string& message) { throw DecodeError(Kind::Message, message); }

void MsgpackSource::fail_utf8(std::string_view bytes) { throw_invalid_utf8(bytes); }

// next() does no bounds check, so callers must read no more than size() elements.
std::uint64_t ByteSource::read_uint(std::uint64_t max, std::string_view expected) {
    const std::uint8_t value = next();
    if (value > max) fail(texts::invalid_value(texts::integer(std::uint64_t{value}), expected));
    return value;
}

// A byte is never negative, so min is left unchecked; the comparison with max is done in 64-bit
// signed form.
std::int64_t ByteSource::read_int(std::int64_t, std::int64_t max, std::string_view expected) {
    const std::uint8_t value = next();
    if (value > max) fail(texts::invalid_value(texts::integer(std::uint64_t{value}), expected));
    return value;
}

void ByteSource::invalid_type(std::string_view expected) {
    // Consumes the offending byte to name its value in the message.
    fail(texts::invalid_type(texts::integer(std::uint64_t{next()}), expected));
}

void ByteSource::fail(const std::string& message) { throw DecodeError(Kind::Message, message); }

void ByteSource::fail_utf8(std::string_view bytes) { throw_invalid_utf8(bytes); }

}  // namespace tarquen_scene_descriptor::io
