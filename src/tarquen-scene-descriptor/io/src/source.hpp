#pragma once

// The value stream that the record readers walk, one implementation per
// form. Scalars and the form's own error rules live behind it; record,
// list, enumeration and map logic is shared and sits above it.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace tarquen_scene_descriptor::io {

/// Kind of the next value.
enum class Tag : std::uint8_t { Nil, Bool, UInt, NegInt, Float, Str, Bin, Array, Map, Ext, Reserved };

/// Element or entry count of a container whose length is not written ahead.
inline constexpr std::size_t kUnknownCount = std::numeric_limits<std::size_t>::max();

/// A field key or variant identifier: a name or, in MessagePack, a position.
struct Key {
    bool is_index = false;
    std::uint64_t index = 0;
    /// The name's bytes, valid until the next read.
    std::string_view bytes;
    /// Given as a text value (not as bytes) that is not UTF-8.
    bool bad_text = false;
};

class Source {
public:
    virtual ~Source() = default;

    virtual Tag peek() = 0;

    virtual bool read_bool() = 0;
    /// Any number, as a 64-bit float; `expected` names the place.
    virtual double read_float(std::string_view expected) = 0;
    virtual std::uint64_t read_uint(std::uint64_t max, std::string_view expected) = 0;
    virtual std::int64_t read_int(std::int64_t min, std::int64_t max, std::string_view expected) = 0;
    virtual std::string read_string(std::string_view expected) = 0;
    /// For an optional value: consumes a nil and says so.
    virtual bool take_nil() = 0;

    /// An array (after `peek` gave `Array`): its count, or `kUnknownCount`.
    virtual std::size_t begin_seq() = 0;
    /// Whether element `index` follows.
    virtual bool seq_next(std::size_t index, std::size_t count) = 0;
    /// After `consumed` elements; `ended` when `seq_next` said no more. More
    /// elements left is an error.
    virtual void end_seq(bool ended, std::size_t consumed, std::size_t count) = 0;

    virtual std::size_t begin_map() = 0;
    virtual bool map_next(std::size_t index, std::size_t count) = 0;
    virtual void end_map() = 0;
    /// A key; anything but a name (or a position) fails naming `expected`.
    virtual Key read_key(std::string_view expected) = 0;
    /// Between a key and its value.
    virtual void after_key() {}

    /// The one-entry map of an enumeration: checks its entry count.
    virtual void begin_variant_map() = 0;
    virtual void end_variant_map() = 0;
    /// The payload of a unit variant given in map form.
    virtual void read_unit_payload() = 0;

    /// A bin value's bytes (after `peek` gave `Bin`).
    virtual std::string_view read_bin() = 0;
    /// A text value ahead whose bytes are not UTF-8: consumed, its bytes
    /// given; any other value is left in place. Only MessagePack has one.
    virtual std::optional<std::string_view> take_non_utf8_text() { return std::nullopt; }
    virtual void skip() = 0;

    /// The value ahead is not accepted here: "invalid type: <it>, expected
    /// <expected>" or the form's own error for it.
    [[noreturn]] virtual void invalid_type(std::string_view expected) = 0;
    /// A value-level error with this message.
    [[noreturn]] virtual void fail(const std::string& message) = 0;
    /// A non-UTF-8 text where only text is accepted.
    [[noreturn]] virtual void fail_utf8(std::string_view bytes) = 0;

    /// Elements of a bin read one byte each: every value is a small integer.
    virtual bool is_byte() const { return false; }

    /// How many of the `count` elements of `element_size` bytes that a
    /// list declares to reserve ahead of reading them. Declared counts are
    /// only claims: a form that has them bounds what it reserves.
    virtual std::size_t reservation(std::size_t count, std::size_t element_size) = 0;
};

}  // namespace tarquen_scene_descriptor::io
