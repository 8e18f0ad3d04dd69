#pragma once

// XML documents as the loaders read them: parsed with document type
// declarations kept only to be refused, so no entity or external reference
// reaches a reader.

#include <pugixml.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace common_compiler {

/// Why a document was not loaded; each loader words it in its own messages.
struct XmlLoadFailure {
    enum class Kind { Syntax, DocumentType };
    Kind kind;
    std::string description;  // the parser's text, for `Syntax`
    std::ptrdiff_t offset;    // byte offset of the fault; inside a refused declaration
};

/// Loads UTF-8 `text` into `document` with the parser's `options` (a
/// document type declaration is always parsed, then refused).
std::optional<XmlLoadFailure> load_xml_document(pugi::xml_document& document, std::string_view text,
                                                unsigned options);

}  // namespace common_compiler
