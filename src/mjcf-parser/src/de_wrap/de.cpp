/*
 * Loads XML text with pugixml and instantiates the typed reading for `Mujoco`, the document's root
 * record. Load failures come back as an `Error` value and are not thrown.
 */
#include "mjcf/de_wrap/de.hpp"

#include <common_compiler/xml_document.hpp>

#include <fmt/format.h>

namespace mjcf::de_wrap {
namespace {

// References stay unexpanded: numbers parse the raw text, other values are
// expanded by the reader.
constexpr unsigned kParseOptions = pugi::parse_cdata;

}  // namespace

std::variant<pugi::xml_node, Error> parse_document(pugi::xml_document& parsed, std::string_view document) {
    // A document type declaration gets a message of its own; other failures show the library's
    // description and offset.
    if (auto failure = common_compiler::load_xml_document(parsed, document, kParseOptions)) {
        if (failure->kind == common_compiler::XmlLoadFailure::Kind::DocumentType)
            return Error{{}, std::nullopt, "a document type declaration is not supported"};
        return Error{{}, std::nullopt, fmt::format("{} at position {}", failure->description, failure->offset)};
    }
    // The node points into `parsed`, which must outlive it.
    return parsed.document_element();
}

template std::variant<Deserialized<Mujoco>, Error> read_document<Mujoco>(std::string_view document);

std::variant<Deserialized<Mujoco>, Error> deserialize(std::string_view document) {
    return read_document<Mujoco>(document);
}

}  // namespace mjcf::de_wrap
