/*
 * Puts the name of a file in front of the message of a parse or compile error.
 */
#include "common_compiler/error_in_file.hpp"

#include <vorrik_utils/overloaded.hpp>
#include <vorrik_utils/path.hpp>

#include <fmt/format.h>

namespace common_compiler {

std::string text_in_file(const std::filesystem::path& file, std::string_view text) {
    const std::string shown = vorrik_utils::path::display(file);
    // A text that already holds the path stays as it is, so wrapping twice adds one prefix: "bad
    // tag" in a.xml becomes "a.xml: bad tag", and a second pass leaves that alone.
    if (shown.empty() || text.find(shown) != std::string_view::npos) return std::string(text);
    return fmt::format("{}: {}", shown, text);
}

// The generic handler takes the remaining cases and returns them unchanged.
LoadError in_file(const std::filesystem::path& file, const LoadError& error) {
    return std::visit(vorrik_utils::Overloaded{
                          [&](const LoadError::Parse& c) { return LoadError::parse(text_in_file(file, c.message)); },
                          [&](const LoadError::Compile& c) { return LoadError::compile(text_in_file(file, c.message)); },
                          [&](const auto&) { return error; },
                      },
                      error.value());
}

}  // namespace common_compiler
