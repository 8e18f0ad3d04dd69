#include "xml.hpp"

#include <fmt/format.h>

namespace urdf2tsd::xml {

std::optional<std::string> load(pugi::xml_document& document, std::string_view text) {
    // The document type is kept only to be refused.
    const pugi::xml_parse_result result =
        document.load_buffer(text.data(), text.size(), pugi::parse_default | pugi::parse_doctype, pugi::encoding_utf8);
    if (!result) return fmt::format("{} at offset {}", result.description(), result.offset);
    for (const pugi::xml_node node : document.children()) {
        if (node.type() == pugi::node_doctype) return std::string("a document type declaration is not allowed");
    }
    if (!document.document_element()) return std::string("no root element");
    return std::nullopt;
}

}  // namespace urdf2tsd::xml
