#pragma once

// A small reader of RON documents, enough for asset meta files: records
// (optionally named), tuples and enum payloads `Name(...)`, strings,
// booleans, numbers, lists, bare identifiers, `//` and `/* */` comments and
// the `#![enable(implicit_some)]` attribute. Limits: a document of at most
// `kMaxDocumentBytes` and values nested at most `kMaxDepth` deep.

#include <vorrik_utils/error.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace render_toolkit::io::texture::ron {

inline constexpr std::size_t kMaxDocumentBytes = 1u << 20;
inline constexpr std::size_t kMaxDepth = 64;

struct Position {
    std::uint32_t line = 1;
    std::uint32_t column = 1;
};

/// what() is "{line}:{column}: {message}".
class RonError : public vorrik_utils::Error {
public:
    RonError(Position at, const std::string& message);
    Position position() const noexcept { return at_; }

private:
    Position at_;
};

struct Value;

struct Field {
    std::string key;
    Position key_at;
    std::unique_ptr<Value> value;
};

/// `Name(key: value, ...)` or `(key: value, ...)`.
struct Record {
    std::optional<std::string> name;
    std::vector<Field> fields;
};

/// `Name(a, b)` or `(a, b)`: enum payloads, `Some(x)`, tuples.
struct Tuple {
    std::optional<std::string> name;
    std::vector<Value> items;
};

struct Identifier {
    std::string name;
};

/// A number as written; converted where its type is known.
struct Number {
    std::string text;
};

struct Value {
    std::variant<bool, Number, std::string, Identifier, std::vector<Value>, Record, Tuple> data;
    Position at;
};

struct Document {
    Value value;
    bool implicit_some = false;
};

/// Throws `RonError`.
Document parse(std::string_view text);

/// What a value is, for error messages ("a string", "a record", ...).
std::string_view kind_name(const Value& value);

}  // namespace render_toolkit::io::texture::ron
