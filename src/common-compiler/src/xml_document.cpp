/*
 * Loads UTF-8 text with pugixml and reports a syntax error or a document type declaration as a
 * failure; nullopt means success.
 */
#include "common_compiler/xml_document.hpp"

namespace common_compiler {

std::optional<XmlLoadFailure> load_xml_document(pugi::xml_document& document, std::string_view text,
                                                unsigned options) {
    // pugixml drops the doctype by default; parse_doctype keeps it as a node, which the loop below
    // relies on.
    const pugi::xml_parse_result result =
        document.load_buffer(text.data(), text.size(), options | pugi::parse_doctype, pugi::encoding_utf8);
    if (!result) return XmlLoadFailure{XmlLoadFailure::Kind::Syntax, result.description(), result.offset};
    for (const pugi::xml_node node : document.children()) {
        if (node.type() == pugi::node_doctype)
            return XmlLoadFailure{XmlLoadFailure::Kind::DocumentType, {}, node.offset_debug()};
    }
    return std::nullopt;
}

}  // namespace common_compiler
