#pragma once

// The one error of MJCF reading: fourteen cases, each with its fixed text.

#include <common_compiler/error.hpp>
#include <vorrik_utils/error.hpp>
#include <vorrik_utils/path.hpp>

#include <filesystem>
#include <string>
#include <string_view>
#include <variant>

namespace mjcf {

class ParseError : public vorrik_utils::Error {
public:
    struct Io {
        vorrik_utils::path::PathError error;
    };
    /// An error of the XML deserializer.
    struct Deserialize {
        std::string message;
    };
    struct ParseArray {};
    struct ParseFromString {};
    struct MissingAttribute {
        std::string name;
    };
    /// Both tag names are fixed texts of the program.
    struct InvalidParentTag {
        std::string_view tag;
        std::string_view parent;
    };
    struct MissingParentTag {};
    struct MultipleOrientation {};
    struct InvalidModel {
        std::string message;
    };
    /// Element and attribute names are fixed texts of the program.
    struct InvalidAttributeValue {
        std::string_view element;
        std::string_view attribute;
        std::string value;
    };
    struct Xml {
        std::string message;
    };
    struct InvalidPath {
        std::filesystem::path path;
        std::string reason;
    };
    struct CycleInclude {
        common_compiler::CycleIncludeErr error;
    };
    struct Other {
        std::string message;
    };
    using Case = std::variant<Io, Deserialize, ParseArray, ParseFromString, MissingAttribute, InvalidParentTag,
                              MissingParentTag, MultipleOrientation, InvalidModel, InvalidAttributeValue, Xml,
                              InvalidPath, CycleInclude, Other>;

    explicit ParseError(Case value);

    static ParseError xml(std::string message) { return ParseError(Xml{std::move(message)}); }
    static ParseError invalid_model(std::string message) { return ParseError(InvalidModel{std::move(message)}); }

    const Case& value() const noexcept { return value_; }
    template <class T>
    bool is() const noexcept {
        return std::holds_alternative<T>(value_);
    }

private:
    Case value_;
};

}  // namespace mjcf
