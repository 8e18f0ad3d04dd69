#pragma once

// The one error of every loader: parse, I/O, compile, extension, path and
// include-cycle failures, each with its fixed display text.

#include <vorrik_utils/error.hpp>
#include <vorrik_utils/path.hpp>

#include <filesystem>
#include <string>
#include <variant>

namespace common_compiler {

/// An include chain that returns to a file already being read; what() is
/// the whole message, chain included.
class CycleIncludeErr : public vorrik_utils::Error {
public:
    explicit CycleIncludeErr(std::string message) : vorrik_utils::Error(std::move(message)) {}
    /// `CycleIncludeErr("...")`.
    std::string debug() const;
};

class LoadError : public vorrik_utils::Error {
public:
    struct Parse {
        std::string message;
    };
    struct IoError {
        vorrik_utils::path::PathError error;
    };
    struct Compile {
        std::string message;
    };
    struct InvalidExtension {
        std::filesystem::path path;
    };
    struct InvalidPath {
        std::filesystem::path path;
        std::string reason;
    };
    struct CycleInclude {
        CycleIncludeErr error;
    };
    using Case = std::variant<Parse, IoError, Compile, InvalidExtension, InvalidPath, CycleInclude>;

    explicit LoadError(Case value);

    static LoadError parse(std::string message) { return LoadError(Parse{std::move(message)}); }
    static LoadError compile(std::string message) { return LoadError(Compile{std::move(message)}); }
    static LoadError invalid_extension(std::filesystem::path path) { return LoadError(InvalidExtension{std::move(path)}); }
    static LoadError invalid_path(std::filesystem::path path, std::string reason) {
        return LoadError(InvalidPath{std::move(path), std::move(reason)});
    }

    const Case& value() const noexcept { return value_; }
    template <class T>
    bool is() const noexcept {
        return std::holds_alternative<T>(value_);
    }
    /// The case name around its payload, e.g. `InvalidPath { path: "a", reason: "b" }`.
    std::string debug() const;

private:
    Case value_;
};

}  // namespace common_compiler
