/*
 * Turns each kind of parse failure into the message its exception carries. The constructor renders
 * the case once for the base class and then stores the case itself, so a handler has both the text
 * and the structured value.
 */
#include "mjcf/error.hpp"

#include <vorrik_utils/overloaded.hpp>

#include <fmt/format.h>

namespace mjcf {
namespace {

using vorrik_utils::Overloaded;

std::string render(const ParseError::Case& value) {
    // There is no catch-all lambda, so a new alternative in Case needs its own branch here. A
    // MissingAttribute named "file" becomes "Missing Attribute: `file`".
    return std::visit(
        Overloaded{
            [](const ParseError::Io& c) { return fmt::format("I/O error: {}", c.error.what()); },
            [](const ParseError::Deserialize& c) { return fmt::format("Deserialize XML error: {}", c.message); },
            [](const ParseError::ParseArray&) { return std::string("Parse array failed"); },
            [](const ParseError::ParseFromString&) { return std::string("Parse from string failed"); },
            [](const ParseError::MissingAttribute& c) { return fmt::format("Missing Attribute: `{}`", c.name); },
            [](const ParseError::InvalidParentTag& c) {
                return fmt::format("Invalid Parent Tag `{}` for `{}`", c.tag, c.parent);
            },
            [](const ParseError::MissingParentTag&) { return std::string("Missing Parent Tag"); },
            [](const ParseError::MultipleOrientation&) { return std::string("multiple orientation definition"); },
            [](const ParseError::InvalidModel& c) { return c.message; },
            [](const ParseError::InvalidAttributeValue& c) {
                return fmt::format("Invalid attribute value: `{}`.`{}` = `{}`", c.element, c.attribute, c.value);
            },
            [](const ParseError::Xml& c) { return c.message; },
            [](const ParseError::InvalidPath& c) {
                return fmt::format("Invalid path `{}`: {}", vorrik_utils::path::display(c.path), c.reason);
            },
            [](const ParseError::CycleInclude& c) { return std::string(c.error.what()); },
            [](const ParseError::Other& c) { return c.message; },
        },
        value);
}

}  // namespace

// The base class is initialised before value_, so render() reads the case before it is moved from.
// Moving it earlier would render an emptied case.
ParseError::ParseError(Case value) : vorrik_utils::Error(render(value)), value_(std::move(value)) {}

}  // namespace mjcf
