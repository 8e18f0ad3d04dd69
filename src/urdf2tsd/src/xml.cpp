/*
 * Parses text into a caller-owned pugixml document and turns a failure into a returned message, so
 * an empty optional means the document has a root element.
 */
#include "xml.hpp"

#include <common_compiler/xml_document.hpp>

#include <fmt/format.h>

namespace urdf2tsd::xml {

std::optional<std::string> load(pugi::xml_document& document, std::string_view text) {
    if (auto failure = common_compiler::load_xml_document(document, text, pugi::parse_default)) {
        // This refusal carries no offset.
        if (failure->kind == common_compiler::XmlLoadFailure::Kind::DocumentType)
            return std::string("a document type declaration is not allowed");
        return fmt::format("{} at offset {}", failure->description, failure->offset);
    }
    if (!document.document_element()) return std::string("no root element");
    return std::nullopt;
}

}  // namespace urdf2tsd::xml
