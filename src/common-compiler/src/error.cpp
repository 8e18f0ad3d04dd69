/*
 * Turns each kind of load failure into two texts: the message a user reads, and a debug form that
 * names the case and quotes its fields. The message is built once, while a LoadError is
 * constructed, and handed to the base class; the debug form is built from the stored case on every
 * call. Both go through a visitor with one handler per case, so a case added to the variant does
 * not compile until both have a handler for it.
 */
#include "common_compiler/error.hpp"

#include <vorrik_utils/format.hpp>
#include <vorrik_utils/overloaded.hpp>

#include <fmt/format.h>

namespace common_compiler {

namespace {

namespace vf = vorrik_utils::format;
using vorrik_utils::path::display;

using vorrik_utils::Overloaded;

std::string display_text(const LoadError::Case& value) {
    return std::visit(
        Overloaded{
            [](const LoadError::Parse& c) { return c.message; },
            [](const LoadError::IoError& c) { return std::string(c.error.what()); },
            [](const LoadError::Compile& c) { return c.message; },
            [](const LoadError::InvalidExtension& c) { return fmt::format("Invalid extension: {}", display(c.path)); },
            [](const LoadError::InvalidPath& c) { return fmt::format("Invalid path `{}`: {}", display(c.path), c.reason); },
            [](const LoadError::CycleInclude& c) { return std::string(c.error.what()); },
        },
        value);
}

}  // namespace

std::string CycleIncludeErr::debug() const { return fmt::format("CycleIncludeErr({})", vf::quoted(what())); }

// The base class is initialised before `value_`, so the text is read from `value` before the move
// empties it.
LoadError::LoadError(Case value) : vorrik_utils::Error(display_text(value)), value_(std::move(value)) {}

std::string LoadError::debug() const {
    return std::visit(
        Overloaded{
            [](const Parse& c) { return fmt::format("Parse({})", vf::quoted(c.message)); },
            [](const IoError& c) {
                // Doubled braces are fmt's escape and print as single ones.
                return fmt::format("IoError(PathError {{ desc: {}, path: {}, e: {} }})", vf::quoted(c.error.desc()),
                                   vf::quoted(display(c.error.path())), vf::quoted(c.error.e_display()));
            },
            [](const Compile& c) { return fmt::format("Compile({})", vf::quoted(c.message)); },
            [](const InvalidExtension& c) { return fmt::format("InvalidExtension({})", vf::quoted(display(c.path))); },
            [](const InvalidPath& c) {
                return fmt::format("InvalidPath {{ path: {}, reason: {} }}", vf::quoted(display(c.path)), vf::quoted(c.reason));
            },
            [](const CycleInclude& c) { return fmt::format("CycleInclude({})", c.error.debug()); },
        },
        value_);
}

}  // namespace common_compiler
