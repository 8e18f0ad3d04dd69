#pragma once

#include "source.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tarquen_scene_descriptor::io {

/// The JSON form: strict JSON text, at most `depth_limit` arrays and objects
/// open at once; every error carries the line and column where it stopped.
class JsonSource final : public Source {
public:
    JsonSource(std::string_view text, std::size_t depth_limit);

    /// Only whitespace may follow the top value.
    void finish();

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
    void end_map() override { leave(); }
    Key read_key(std::string_view expected) override;
    void after_key() override;
    void begin_variant_map() override;
    void end_variant_map() override;
    void read_unit_payload() override;
    std::string_view read_bin() override { return {}; }
    void skip() override;
    /// Lists carry no count ahead.
    std::size_t reservation(std::size_t, std::size_t) override { return 0; }

    [[noreturn]] void invalid_type(std::string_view expected) override;
    [[noreturn]] void fail(const std::string& message) override;
    [[noreturn]] void fail_utf8(std::string_view bytes) override;

private:
    struct Number {
        bool is_integer = false;
        bool negative = false;
        std::uint64_t u = 0;
        std::int64_t i = 0;
        double f = 0.0;
    };

    /// The next character after whitespace, or -1 at the end.
    int next_char();
    [[noreturn]] void syntax(std::string_view message);
    void literal(std::string_view word);
    /// The text of the string ahead, unescaped; valid until the next string.
    std::string_view parse_string();
    Number parse_number();
    Number read_number(std::string_view expected);
    void enter();
    void leave() { ++depth_; }

    std::string_view text_;
    std::size_t pos_ = 0;
    std::size_t depth_;
    std::string buffer_;
};

}  // namespace tarquen_scene_descriptor::io
