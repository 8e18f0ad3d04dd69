#include "mjcf/de_wrap/de.hpp"

#include <fmt/format.h>

namespace mjcf::de_wrap {
namespace {

// References stay unexpanded: numbers parse the raw text, other values are
// expanded by the reader. The document type is kept only to be refused.
constexpr unsigned kParseOptions = pugi::parse_cdata | pugi::parse_doctype;

}  // namespace

std::variant<pugi::xml_node, Error> parse_document(pugi::xml_document& parsed, std::string_view document) {
    const pugi::xml_parse_result result =
        parsed.load_buffer(document.data(), document.size(), kParseOptions, pugi::encoding_utf8);
    if (!result) return Error{{}, std::nullopt, fmt::format("{} at position {}", result.description(), result.offset)};
    for (pugi::xml_node node : parsed.children())
        if (node.type() == pugi::node_doctype)
            return Error{{}, std::nullopt, "a document type declaration is not supported"};
    return parsed.document_element();
}

template std::variant<Deserialized<Mujoco>, Error> read_document<Mujoco>(std::string_view document);

std::variant<Deserialized<Mujoco>, Error> deserialize(std::string_view document) {
    return read_document<Mujoco>(document);
}

}  // namespace mjcf::de_wrap
