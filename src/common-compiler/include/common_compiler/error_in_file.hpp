#pragma once

// Load and compile errors that name the file they were met in: one helper
// for every loader, so a user reads "robots/arm.urdf: Base link not found"
// rather than a bare text from deep inside a compiler.

#include "common_compiler/error.hpp"

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

namespace common_compiler {

/// "{file}: {text}", or `text` unchanged when it names the file already.
std::string text_in_file(const std::filesystem::path& file, std::string_view text);

/// `error` with its text led by `file` (`text_in_file`). Only parse and
/// compile errors are led: the other cases name their path themselves.
LoadError in_file(const std::filesystem::path& file, const LoadError& error);

/// Runs `read` and rethrows a `LoadError` it raises through `in_file`.
template <class Read>
auto naming_file(const std::filesystem::path& file, Read&& read) -> decltype(std::forward<Read>(read)()) {
    try {
        return std::forward<Read>(read)();
    } catch (const LoadError& error) {
        throw in_file(file, error);
    }
}

}  // namespace common_compiler
