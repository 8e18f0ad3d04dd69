#pragma once

#include "source.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarquen_scene_descriptor::io {

/// The MessagePack form: big-endian values read front to back, one marker
/// of look-ahead, a depth budget over open containers.
class MsgpackSource final : public Source {
public:
    MsgpackSource(std::string_view bytes, std::size_t depth_budget);

    Tag peek() override;
    bool read_bool() override;
    double read_float(std::string_view expected) override;
    std::uint64_t read_uint(std::uint64_t max, std::string_view expected) override;
    std::int64_t read_int(std::int64_t min, std::int64_t max, std::string_view expected) override;
    std::string read_string(std::string_view expected) override;
    bool take_nil() override;

    std::size_t begin_seq() override;
    bool seq_next(std::size_t index, std::size_t count) override;
    void end_seq(bool ended, std::size_t consumed, std::size_t count) override;
    std::size_t begin_map() override;
    bool map_next(std::size_t index, std::size_t count) override;
    void end_map() override;
    Key read_key(std::string_view expected) override;
    void begin_variant_map() override;
    void end_variant_map() override {}
    void read_unit_payload() override;
    std::string_view read_bin() override;
    std::optional<std::string_view> take_non_utf8_text() override;
    void skip() override;
    /// At most the bytes left, one per element; all reservations of one
    /// read together at most as many bytes as the input has.
    std::size_t reservation(std::size_t count, std::size_t element_size) override;

    [[noreturn]] void invalid_type(std::string_view expected) override;
    [[noreturn]] void fail(const std::string& message) override;
    [[noreturn]] void fail_utf8(std::string_view bytes) override;

private:
    /// A number as read: which family and its value.
    struct Number {
        enum class Kind { Unsigned, Signed, Float } kind;
        std::uint64_t u = 0;
        std::int64_t i = 0;
        double f = 0.0;
    };

    std::uint8_t take_marker();
    void put_back(std::uint8_t marker) { pending_ = marker; }
    std::uint64_t read_be(std::size_t width);
    std::string_view read_payload(std::size_t length);
    /// Length or count that follows a str, bin, array, map or ext marker.
    std::size_t container_length(std::uint8_t marker);
    /// A number family's value (the marker already taken).
    std::optional<Number> number(std::uint8_t marker);
    Number read_number(std::string_view expected);
    void enter();
    void leave() { ++depth_; }
    [[noreturn]] void unexpected_marker(std::uint8_t marker);
    /// The description of the value of `marker` for an invalid-type message.
    std::string describe(std::uint8_t marker);

    std::string_view bytes_;
    std::size_t pos_ = 0;
    std::optional<std::uint8_t> pending_;
    std::size_t depth_;
    /// Bytes that reservations may still take.
    std::size_t reserve_budget_;
};

/// The elements of a bin read where a sequence is expected: each byte is a
/// small unsigned integer, and nothing else.
class ByteSource final : public Source {
public:
    explicit ByteSource(std::string_view bytes) : bytes_(bytes) {}

    std::size_t size() const { return bytes_.size(); }

    Tag peek() override { return Tag::UInt; }
    bool read_bool() override { invalid_type("a boolean"); }
    double read_float(std::string_view) override { return static_cast<double>(next()); }
    std::uint64_t read_uint(std::uint64_t max, std::string_view expected) override;
    std::int64_t read_int(std::int64_t min, std::int64_t max, std::string_view expected) override;
    std::string read_string(std::string_view expected) override { invalid_type(expected); }
    bool take_nil() override { invalid_type("option"); }

    std::size_t begin_seq() override { invalid_type("a sequence"); }
    bool seq_next(std::size_t, std::size_t) override { return false; }
    void end_seq(bool, std::size_t, std::size_t) override {}
    std::size_t begin_map() override { invalid_type("a map"); }
    bool map_next(std::size_t, std::size_t) override { return false; }
    void end_map() override {}
    Key read_key(std::string_view expected) override { invalid_type(expected); }
    void begin_variant_map() override {}
    void end_variant_map() override {}
    void read_unit_payload() override {}
    std::string_view read_bin() override { return {}; }
    void skip() override { next(); }
    /// A byte holds no list.
    std::size_t reservation(std::size_t, std::size_t) override { return 0; }

    [[noreturn]] void invalid_type(std::string_view expected) override;
    [[noreturn]] void fail(const std::string& message) override;
    [[noreturn]] void fail_utf8(std::string_view bytes) override;

    bool is_byte() const override { return true; }

private:
    std::uint8_t next() { return static_cast<std::uint8_t>(bytes_[pos_++]); }

    std::string_view bytes_;
    std::size_t pos_ = 0;
};

}  // namespace tarquen_scene_descriptor::io
